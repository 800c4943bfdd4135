/*
 * Derives the shadow lookup values of one cascade from its orthographic camera and writes them to
 * the material's constants and to the light. `update` for cascade 0 stores that camera's view
 * matrix, window width and depth range, and later calls measure their own camera against these
 * stored values. Moving cascade 0 therefore makes the scale and bias of the others stale until
 * they are updated too.
 */
#include "Engine/DeferredShading/CascadeShadowParams.h"

#include "Engine/OgreExtensions/EngineLight.h"

#include <OgreCamera.h>
#include <OgreGpuProgramParams.h>
#include <OgrePass.h>
#include <OgreRenderSystem.h>
#include <OgreRoot.h>

#include <cmath>

namespace
{
// Maps clip x and y from -1..1 to texture coordinates 0..1 with y flipped: (-1, 1) becomes (0, 0)
// and (1, -1) becomes (1, 1). Depth passes through unchanged.
const Ogre::Matrix4 clipToTexture(0.5f, 0.0f, 0.0f, 0.5f, 0.0f, -0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, 1.0f);

Ogre::GpuProgramParametersSharedPtr fragmentParameters(Ogre::Pass* pass)
{
    if (!pass->hasFragmentProgram())
        return Ogre::GpuProgramParametersSharedPtr();
    return pass->getFragmentProgramParameters();
}

// Depth range of clip space: 2 for OpenGL (-1 to 1).
float depthInputRange()
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    Ogre::RenderSystem* renderSystem = root ? root->getRenderSystem() : nullptr;
    if (!renderSystem)
        return 2.0f;
    return std::fabs(renderSystem->getMaximumDepthInputValue() - renderSystem->getMinimumDepthInputValue());
}
}

void CascadeShadowParams::update(const Ogre::Camera* shadowCamera, size_t cascade, const Ogre::Light* light)
{
    if (!targetPass)
        return;
    EngineLight* engineLight = asEngineLight(const_cast<Ogre::Light*>(light));
    Ogre::GpuProgramParametersSharedPtr parameters = fragmentParameters(targetPass);
    const Ogre::Matrix4 view = shadowCamera->getViewMatrix();

    if (cascade == 0)
    {
        cascade0ViewMatrix = view;
        cascade0WindowWidth = shadowCamera->getOrthoWindowWidth();
        cascade0DepthRange = shadowCamera->getFarClipDistance() - shadowCamera->getNearClipDistance();
        const Ogre::Matrix4 viewProjection = clipToTexture * shadowCamera->getProjectionMatrix() * view;
        if (parameters && parameters->_findNamedConstantDefinition("shadowViewProjMat"))
            parameters->setNamedConstant("shadowViewProjMat", viewProjection);
        if (engineLight)
            engineLight->shadowViewProjMatrix = viewProjection;
        return;
    }

    // Just the translation columns are compared, so the cascade cameras must share one
    // orientation.
    const float dx = view[0][3] - cascade0ViewMatrix[0][3];
    const float dy = view[1][3] - cascade0ViewMatrix[1][3];
    const float dz = view[2][3] - cascade0ViewMatrix[2][3];
    const float width = shadowCamera->getOrthoWindowWidth();
    // The values fit a lookup that adds the offset first and scales afterwards. With a cascade 0
    // width of 10, a width of 30 and no shift, the margin is 1 and the scale 1/3, so the centre
    // stays put: (0.5 + 1) / 3 = 0.5.
    const float margin = width / (2.0f * cascade0WindowWidth) - 0.5f;
    const Ogre::Vector4 scaleBias(dx / cascade0WindowWidth + margin, margin - dy / cascade0WindowWidth,
                                  -depthInputRange() * dz / cascade0DepthRange, cascade0WindowWidth / width);
    const Ogre::String name = "texMatrixScaleBias" + std::to_string(cascade);
    if (parameters && parameters->_findNamedConstantDefinition(name))
        parameters->setNamedConstant(name, scaleBias);
    // Cascade 1 goes to slot 0, because cascade 0 needs no scale and bias.
    if (engineLight && cascade <= engineLight->texMatrixScaleBias.size())
        engineLight->texMatrixScaleBias[cascade - 1] = scaleBias;
}

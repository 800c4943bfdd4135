/*
 * Supplies the renderable quad and material for the ambient pass of deferred shading. The
 * constructor loads the material, binds its samplers to texture units and builds the quad.
 * `setupForCamera` writes the camera's far corner into the material's shader parameters, so it has
 * to run before drawing with a different camera or a changed frustum.
 */
#include "Engine/DeferredShading/AmbientLight.h"

#include "Engine/DeferredShading/LightGeometry.h"

#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreTechnique.h>
#include <OgreVertexIndexData.h>

namespace
{
// OGRE throws when a named constant is unknown, so programs that do not declare it are passed
// over.
void setFarCornerWhenDeclared(const Ogre::GpuProgramParametersSharedPtr& parameters, const Ogre::Vector3& corner)
{
    if (parameters && parameters->_findNamedConstantDefinition("farCorner"))
        parameters->setNamedConstant("farCorner", corner);
}

// Unlike the helper above, this one needs non-null parameters; `loadMaterial` makes sure of a
// fragment program first.
void setSamplerWhenDeclared(const Ogre::GpuProgramParametersSharedPtr& parameters, const char* name, int unit)
{
    if (parameters->_findNamedConstantDefinition(name))
        parameters->setNamedConstant(name, unit);
}
}

AmbientLight::AmbientLight()
{
    // The material first: when it is missing the constructor throws, and the destructor that would free the quad
    // never runs.
    loadMaterial();
    setRenderQueueGroup(20);
    mRenderOp.vertexData = new Ogre::VertexData();
    mRenderOp.indexData = nullptr;
    createQuad(mRenderOp.vertexData);
    mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_STRIP;
    // The strip is drawn straight from the vertices, which is why no index data is allocated.
    mRenderOp.useIndexes = false;
    // The large box keeps frustum culling from dropping the quad merely because the camera has
    // turned or moved near the origin.
    setBoundingBox(Ogre::AxisAlignedBox(-10000, -10000, -10000, 10000, 10000, 10000));
}

AmbientLight::~AmbientLight()
{
    // The render operation's vertex data was allocated by the constructor and belongs to this
    // object; deleting the null index data does nothing.
    delete mRenderOp.vertexData;
    delete mRenderOp.indexData;
    mRenderOp.vertexData = nullptr;
    mRenderOp.indexData = nullptr;
    material.reset();
}

const Ogre::MaterialPtr& AmbientLight::getAmbientMaterial()
{
    // An unloaded material is fetched and loaded again, which also sets its sampler units again. A
    // missing one makes this throw rather than return null.
    if (!material || !material->isLoaded())
        loadMaterial();
    return material;
}

void AmbientLight::setupForCamera(Ogre::Camera* camera)
{
    const Ogre::MaterialPtr& ambient = getAmbientMaterial();
    Ogre::Technique* technique = ambient ? ambient->getBestTechnique() : nullptr;
    if (!technique)
        return;
    const Ogre::Vector3 farCorner = viewSpaceFarCorner(camera);
    // The passes come from the best supported technique, and each program gets the corner only if
    // it declares it, so vertex and fragment programs may differ in this.
    for (unsigned short index = 0; index < technique->getNumPasses(); ++index)
    {
        Ogre::Pass* pass = technique->getPass(index);
        if (pass->hasVertexProgram())
            setFarCornerWhenDeclared(pass->getVertexProgramParameters(), farCorner);
        if (pass->hasFragmentProgram())
            setFarCornerWhenDeclared(pass->getFragmentProgramParameters(), farCorner);
    }
}

void AmbientLight::loadMaterial()
{
    material = Ogre::MaterialManager::getSingleton().getByName("DeferredShading/AmbientLight", Ogre::RGN_AUTODETECT);
    if (!material)
        OGRE_EXCEPT(Ogre::Exception::ERR_ITEM_NOT_FOUND, "material DeferredShading/AmbientLight is missing",
                    "AmbientLight::loadMaterial");
    material->load();
    // Sampler units are set on the first pass of the first technique only, whereas
    // `setupForCamera` covers all passes of the best technique.
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    if (!pass->hasFragmentProgram())
        return;
    // Units 7, 5 and 6 are the lightmap, emissive and position targets of the G-buffer.
    Ogre::GpuProgramParametersSharedPtr parameters = pass->getFragmentProgramParameters();
    setSamplerWhenDeclared(parameters, "Tex0", 0);
    setSamplerWhenDeclared(parameters, "Tex1", 1);
    // Sampler names and units part ways from here on: Tex2 reads unit 7, not 2.
    setSamplerWhenDeclared(parameters, "Tex2", 7);
    setSamplerWhenDeclared(parameters, "Tex3", 5);
    setSamplerWhenDeclared(parameters, "Tex4", 6);
}

Ogre::Real AmbientLight::getBoundingRadius() const
{
    return 15000;
}

// A constant depth makes the quad's place in distance sorting independent of the camera.
Ogre::Real AmbientLight::getSquaredViewDepth(const Ogre::Camera*) const
{
    return 0;
}

// The identity leaves the quad's vertices untransformed by any scene node.
void AmbientLight::getWorldTransforms(Ogre::Matrix4* transforms) const
{
    *transforms = Ogre::Matrix4::IDENTITY;
}

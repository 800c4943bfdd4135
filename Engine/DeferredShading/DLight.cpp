/*
 * Keeps a drawable volume in step with one light and prepares its material for a camera.
 * `refreshFromLight` compares the light with cached values, rebuilds the mesh on a difference and
 * updates the feature bits, which `getMaterial` turns into a material. `setupForCamera` then
 * writes culling, depth state and shader constants into that material's passes, so it has to run
 * after a refresh and again before drawing for another camera.
 */
#include "Engine/DeferredShading/DLight.h"

#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/DeferredShading/LightGeometry.h"
#include "Engine/DeferredShading/LightMaterialGenerator.h"
#include "Engine/OgreExtensions/EngineLight.h"

#include <OgreCamera.h>
#include <OgreLight.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreVertexIndexData.h>

#include <algorithm>
#include <cmath>

namespace
{
const Ogre::uint32 LIGHT_VOLUME_QUERY_FLAGS = 8; // never casts shadows
const Ogre::uint32 LIGHT_TYPE_BITS = LightIsPoint | LightIsSpot | LightIsDirectional;
const float DEFAULT_SHADOW_BIAS = 0.0005f;

template <typename Value>
void setWhenDeclared(const Ogre::GpuProgramParametersSharedPtr& parameters, const char* name, const Value& value)
{
    if (parameters && parameters->_findNamedConstantDefinition(name))
        parameters->setNamedConstant(name, value);
}

// Exact, and a NaN never equals its copy.
bool changed(float cached, float current)
{
    return !(cached == current);
}
}

// The mesh pointers must be null before the first refresh, because building a mesh starts by
// deleting the old one.
DLight::DLight(MaterialGenerator* generator, Ogre::Light* light) : light(light), generator(generator)
{
    mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
    mRenderOp.useIndexes = true;
    mRenderOp.vertexData = nullptr;
    mRenderOp.indexData = nullptr;
    setQueryFlags(LIGHT_VOLUME_QUERY_FLAGS);
    refreshFromLight();
}

DLight::~DLight()
{
    releaseGeometry();
}

// Deleting null is harmless, which the directional quad relies on as it has no index data.
// Resetting the pointers keeps a second release from deleting the same data twice.
void DLight::releaseGeometry()
{
    delete mRenderOp.vertexData;
    delete mRenderOp.indexData;
    mRenderOp.vertexData = nullptr;
    mRenderOp.indexData = nullptr;
}

void DLight::refreshFromLight()
{
    const float constant = light->getAttenuationConstant();
    const float linear = light->getAttenuationLinear();
    const float quadratic = light->getAttenuationQuadric();
    const float range = light->getAttenuationRange();
    const float falloff = light->getSpotlightFalloff();
    const float inner = light->getSpotlightInnerAngle().valueRadians();
    const float outer = light->getSpotlightOuterAngle().valueRadians();
    const int type = light->getType();

    // The type counts too: a light switched from point to spot with the same values needs a cone.
    if (changed(cachedAttenuationConstant, constant) || changed(cachedAttenuationLinear, linear) ||
        changed(cachedAttenuationQuadratic, quadratic) || changed(cachedRange, range) ||
        changed(cachedSpotFalloff, falloff) || changed(cachedSpotInnerAngle, inner) ||
        changed(cachedSpotOuterAngle, outer) || cachedType != type)
    {
        cachedAttenuationConstant = constant;
        cachedAttenuationLinear = linear;
        cachedAttenuationQuadratic = quadratic;
        cachedRange = range;
        cachedSpotFalloff = falloff;
        cachedSpotInnerAngle = inner;
        cachedSpotOuterAngle = outer;
        cachedType = type;
        // Constant 1 with linear and quadratic 0 gives a factor of 1 / (1 + 0 + 0) = 1 at every
        // distance, so this counts as no attenuation whatever the range is. The bit survives the
        // rebuild below, which clears the type bits alone.
        if (constant == 1.0f && linear == 0.0f && quadratic == 0.0f)
            permutation &= ~LightIsAttenuated;
        else
            permutation |= LightIsAttenuated;
        rebuildGeometry(range);
    }

    // Read on every refresh, outside the cached comparison: a new specular colour may need another
    // material but no new mesh.
    const Ogre::ColourValue& specular = light->getSpecularColour();
    if (specular.r != 0.0f || specular.g != 0.0f || specular.b != 0.0f)
        permutation |= LightIsSpecular;
    else
        permutation &= ~LightIsSpecular;

    EngineLight* engineLight = asEngineLight(light);
    const bool baked = engineLight && engineLight->lightMode == EngineLight::Baked;
    if (getCastShadows() && !baked && DeferredShadingSystem::shadowsEnabled)
    {
        permutation |= LightIsShadowCaster;
        shadowWasOn = true;
    }
    else
    {
        permutation &= ~LightIsShadowCaster;
        // The textures are released on the change from casting to not casting; later refreshes
        // find the flag false and skip this.
        if (shadowWasOn)
        {
            shadowWasOn = false;
            if (engineLight)
                engineLight->releaseShadowTextures();
        }
    }
}

// The type bits are cleared first, so an unknown type ends with none set and keeps the old mesh.
// Each known type frees the old mesh before allocating, and sets the operation type and index use
// again because the previous type may have left others.
void DLight::rebuildGeometry(float radius)
{
    permutation &= ~LIGHT_TYPE_BITS;
    switch (light->getType())
    {
    case Ogre::Light::LT_POINT:
    {
        releaseGeometry();
        mRenderOp.vertexData = new Ogre::VertexData();
        mRenderOp.indexData = new Ogre::IndexData();
        mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
        mRenderOp.useIndexes = true;
        createSphere(mRenderOp.vertexData, mRenderOp.indexData, radius, 10, 10, false, false);
        setBoundingBox(Ogre::AxisAlignedBox(-radius, -radius, -radius, radius, radius, radius));
        permutation |= LightIsPoint;
        ignoreWorld = false;
        this->radius = radius;
        break;
    }
    case Ogre::Light::LT_SPOTLIGHT:
    {
        const float height = light->getAttenuationRange();
        // The outer angle spans the whole cone, so half of it gives the base radius: at 90 degrees
        // and a range of 10, tan(45 degrees) * 10 = 10.
        const float coneRadius = std::tan(light->getSpotlightOuterAngle().valueRadians() * 0.5f) * height;
        releaseGeometry();
        mRenderOp.vertexData = new Ogre::VertexData();
        mRenderOp.indexData = new Ogre::IndexData();
        mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
        mRenderOp.useIndexes = true;
        // The cone opens along +Y; the world transform turns +Y into the light's direction.
        createCone(mRenderOp.vertexData, mRenderOp.indexData, coneRadius, height, 20);
        setBoundingBox(Ogre::AxisAlignedBox(-coneRadius, 0, -coneRadius, coneRadius, height, coneRadius));
        permutation |= LightIsSpot;
        ignoreWorld = false;
        this->radius = coneRadius;
        break;
    }
    case Ogre::Light::LT_DIRECTIONAL:
    {
        releaseGeometry();
        mRenderOp.vertexData = new Ogre::VertexData();
        createQuad(mRenderOp.vertexData);
        mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_STRIP;
        mRenderOp.useIndexes = false;
        setBoundingBox(Ogre::AxisAlignedBox(-10000, -10000, -10000, 10000, 10000, 10000));
        this->radius = 15000;
        ignoreWorld = true;
        permutation |= LightIsDirectional;
        break;
    }
    default:
        break;
    }
}

void DLight::setupForCamera(Ogre::Camera* camera)
{
    const Ogre::MaterialPtr& material = getMaterial();
    if (!material)
        return;
    if (!material->isLoaded())
        material->load();
    Ogre::Technique* technique = material->getBestTechnique();
    if (!technique)
        return;

    const Ogre::Vector3 farCorner = viewSpaceFarCorner(camera);
    const bool directional = light->getType() == Ogre::Light::LT_DIRECTIONAL;
    const bool inside = !directional && cameraInVolume(camera);
    EngineLight* engineLight = asEngineLight(light);
    const float shadowBias = engineLight ? engineLight->shadowBias : DEFAULT_SHADOW_BIAS;

    for (unsigned short index = 0; index < technique->getNumPasses(); ++index)
    {
        Ogre::Pass* pass = technique->getPass(index);
        Ogre::GpuProgramParametersSharedPtr vertexParameters;
        Ogre::GpuProgramParametersSharedPtr fragmentParameters;
        if (pass->hasVertexProgram())
            vertexParameters = pass->getVertexProgramParameters();
        if (pass->hasFragmentProgram())
            fragmentParameters = pass->getFragmentProgramParameters();
        setWhenDeclared(vertexParameters, "farCorner", farCorner);
        setWhenDeclared(fragmentParameters, "farCorner", farCorner);

        // Culling and depth state stay in the material between draws, so each case sets what it
        // needs again. A pass last used from inside the volume would otherwise keep drawing back
        // faces.
        if (directional)
        {
            pass->setCullingMode(Ogre::CULL_CLOCKWISE);
            pass->setDepthCheckEnabled(false);
        }
        else
        {
            pass->setDepthCheckEnabled(true);
            if (inside)
            {
                // The near plane cuts the volume: its back faces still cover the lit pixels.
                pass->setCullingMode(Ogre::CULL_ANTICLOCKWISE);
                // Passes where the back face lies at or behind the stored surface: with a back
                // face at depth 8, a surface at 5 is shaded and one at 9 is not.
                pass->setDepthFunction(Ogre::CMPF_GREATER_EQUAL);
            }
            else
            {
                pass->setCullingMode(Ogre::CULL_CLOCKWISE);
                // Front faces pass where they lie at or before the surface, which drops pixels
                // whose surface is nearer than the volume.
                pass->setDepthFunction(Ogre::CMPF_LESS_EQUAL);
            }
        }

        setWhenDeclared(fragmentParameters, "shadowCamPos", light->getDerivedPosition());
        setWhenDeclared(fragmentParameters, "shadowFarClip", camera->getFarClipDistance());
        setWhenDeclared(fragmentParameters, "shadowBias", shadowBias);
    }
}

bool DLight::cameraInVolume(Ogre::Camera* camera) const
{
    const Ogre::Vector3 cameraPosition = camera->getDerivedPosition();
    const Ogre::Vector3 lightPosition = light->getDerivedPosition();
    const double nearClip = camera->getNearClipDistance();
    switch (light->getType())
    {
    case Ogre::Light::LT_POINT:
    {
        const double distance = cameraPosition.distance(lightPosition);
        // The near plane lies ahead of the camera, so its distance widens the sphere, with 0.1 as
        // slack: a near distance of 0.5 and a radius of 5 count as inside up to 5.6.
        return distance <= nearClip + radius + 0.1;
    }
    case Ogre::Light::LT_SPOTLIGHT:
    {
        const Ogre::Vector3 direction = light->getDerivedDirection();
        const double outerAngle = light->getSpotlightOuterAngle().valueRadians();
        // The cone's apex moved back so that the near plane's corners fit inside it.
        const Ogre::Vector3 shift = -direction * static_cast<float>(nearClip / std::tan(outerAngle / 2.0));
        const Ogre::Vector3 tip = lightPosition + shift;
        const Ogre::Vector3 toCamera = cameraPosition - tip;
        const double distance = toCamera.length();
        const Ogre::Vector3 unit = toCamera / static_cast<float>(distance);
        const double cosAngle = unit.dotProduct(direction);
        // Rounding can push the cosine slightly past 1, where acos returns NaN, hence the clamp.
        const double angle = std::acos(std::max(-1.0, std::min(1.0, cosAngle)));
        // Dividing the range by the cosine gives the slant distance to the cone's base plane: a
        // range of 10 at 60 degrees off the axis allows 20, plus the shift. Behind the tip the
        // cosine is negative and the test fails. The angle limit is the whole outer angle, wider
        // than the drawn cone, so a camera just beside the cone also counts as inside.
        return distance <= light->getAttenuationRange() / cosAngle + shift.length() && angle <= outerAngle;
    }
    default:
        return false;
    }
}

bool DLight::getCastShadows() const
{
    return light->getCastShadows();
}

Ogre::Real DLight::getBoundingRadius() const
{
    return radius;
}

// Returns a reference to `currentMaterial`, which the next call overwrites, so copy the pointer to
// keep it longer. Without a generator the result is null and `setupForCamera` returns early.
const Ogre::MaterialPtr& DLight::getMaterial() const
{
    // Asked again every time: a changed permutation selects its material at once.
    currentMaterial = generator ? generator->materialFor(permutation, light->getName()) : Ogre::MaterialPtr();
    return currentMaterial;
}

void DLight::getWorldTransforms(Ogre::Matrix4* transforms) const
{
    Ogre::Quaternion rotation = Ogre::Quaternion::IDENTITY;
    if (light->getType() == Ogre::Light::LT_SPOTLIGHT)
        rotation = Ogre::Vector3::UNIT_Y.getRotationTo(light->getDerivedDirection());
    // The scale stays 1 because range and angle are already in the vertices. Changing those needs
    // a rebuild, while moving or turning the light does not.
    transforms->makeTransform(light->getDerivedPosition(), Ogre::Vector3::UNIT_SCALE, rotation);
}

Ogre::Real DLight::getSquaredViewDepth(const Ogre::Camera* camera) const
{
    return camera->getDerivedPosition().squaredDistance(light->getDerivedPosition());
}

#pragma once

#include <OgreSimpleRenderable.h>

class MaterialGenerator;

namespace Ogre
{
class Light;
}

// The geometry that the deferred light pass draws for one light: a sphere around a point light, a cone along a
// spot light, a full-screen quad for a directional light. It is never attached or queued; the light pass
// renders it directly with the material of the light's feature bits (`LightMaterialPermutation`).
class DLight : public Ogre::SimpleRenderable
{
public:
    // Neither is owned; both must outlive the volume.
    DLight(MaterialGenerator* generator, Ogre::Light* light);
    ~DLight() override;

    // Mirrors the light: rebuilds the geometry when its type, range, attenuation or spot angles changed and
    // updates the feature bits, so that the next `getMaterial` answers with the material of the new bits.
    void refreshFromLight();
    // `radius` (world units) is used by point lights; the caller passes the light's range.
    void rebuildGeometry(float radius);
    // Culling, depth test and per-camera uniforms of the material's passes.
    void setupForCamera(Ogre::Camera* camera);
    // Whether the camera's near plane may cut the volume, so that its back faces must be drawn instead.
    bool cameraInVolume(Ogre::Camera* camera) const;

    bool getCastShadows() const override;
    Ogre::Real getBoundingRadius() const override;
    const Ogre::MaterialPtr& getMaterial() const override;
    void getWorldTransforms(Ogre::Matrix4* transforms) const override;
    Ogre::Real getSquaredViewDepth(const Ogre::Camera* camera) const override;

    Ogre::Light* getLight() const { return light; }
    Ogre::uint32 getPermutation() const { return permutation; }

private:
    void releaseGeometry();

    float cachedRange = 0.0f;
    float cachedAttenuationConstant = 0.0f;
    float cachedAttenuationLinear = 0.0f;
    float cachedAttenuationQuadratic = 0.0f;
    float cachedSpotFalloff = 0.0f;
    float cachedSpotInnerAngle = 0.0f; // radians
    float cachedSpotOuterAngle = 0.0f; // radians
    bool shadowWasOn = false;
    Ogre::Light* light = nullptr;
    bool ignoreWorld = false; // the directional quad is in clip space
    float radius = 0.0f;      // world units
    MaterialGenerator* generator = nullptr;
    Ogre::uint32 permutation = 0;
    int cachedType = -1; // no OGRE light type, so that the first refresh always builds
    mutable Ogre::MaterialPtr currentMaterial;
};

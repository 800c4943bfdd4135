#pragma once

#include <OgreLight.h>
#include <OgreMatrix4.h>
#include <OgreTexture.h>
#include <OgreVector.h>

#include <array>

// OGRE's light with what the deferred renderer keeps per light: its bake mode, its shadow maps and the
// shadow camera that draws them.
class EngineLight : public Ogre::Light
{
public:
    enum LightMode
    {
        Realtime = 0,
        Baked = 1,
        Mixed = 2
    };

    explicit EngineLight(const Ogre::String& name);
    ~EngineLight() override;

    // Destroys a shadow camera and the node of its own that the light pass hangs it on (never a node of the
    // scene graph).
    static void destroyShadowCamera(Ogre::SceneManager* sceneManager, Ogre::Camera* camera);
    // Gives the shadow textures back to the texture manager; the next shadow redraw creates them anew.
    void releaseShadowTextures();

    int shadowRefreshCounter = 0; // light passes since a mixed light last redrew its maps
    // Directional light: cascade 0's matrix from world space to shadow texture coordinates.
    Ogre::Matrix4 shadowViewProjMatrix = Ogre::Matrix4::IDENTITY;
    // Directional light: scale and bias of cascades 1 to 3 relative to cascade 0.
    std::array<Ogre::Vector4, 3> texMatrixScaleBias = {Ogre::Vector4::ZERO, Ogre::Vector4::ZERO, Ogre::Vector4::ZERO};
    int lightMode = Realtime;
    // Directional: cascade i in slot i; spot: the map in slot 0; point: the cube map in slot 0.
    std::array<Ogre::TexturePtr, 4> shadowTextures;
    // Owned: made at the first shadow redraw, destroyed with the light.
    Ogre::Camera* shadowCamera = nullptr;
    float shadowBias = 0.0005f; // depth bias of the shadow lookup
};

// The engine's view of a light that OGRE hands out; every light of the engine's scenes is one.
EngineLight* asEngineLight(Ogre::Light* light);

// Replaces OGRE's "Light" factory so that every light the scene creates is an `EngineLight`.
class EngineLightFactory : public Ogre::MovableObjectFactory
{
public:
    const Ogre::String& getType() const override;
    void destroyInstance(Ogre::MovableObject* object) override;

protected:
    Ogre::MovableObject* createInstanceImpl(const Ogre::String& name, const Ogre::NameValuePairList* params) override;
};

// Makes every mixed light redraw its shadow maps at its next light pass.
void refreshAllLightShadows();
// Light passes between two redraws of a mixed light's shadow maps.
extern int shadowRefreshInterval;

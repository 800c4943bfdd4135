#pragma once

#include <OgreColourValue.h>
#include <OgrePrerequisites.h>
#include <OgreTexture.h>
#include <OgreVector.h>

#include <string>

// A small scene for rendering tests and benchmarks: a ground plane with three boxes on it, seen from above at
// an angle, rendered into a texture through the deferred pipeline or through OGRE's plain forward lighting.
// Needs an engine started with its resources (EngineTestHost::startWithResources).
class DeferredTestScene
{
public:
    enum class Pipeline
    {
        Deferred,
        Forward
    };

    DeferredTestScene(int width, int height, Pipeline pipeline);

    Ogre::Light* addPointLight(const Ogre::Vector3& position, float range, bool castShadows = false);
    Ogre::Light* addSpotLight(const Ogre::Vector3& position, const Ogre::Vector3& direction, bool castShadows = true);
    Ogre::Light* addDirectionalLight(const Ogre::Vector3& direction, bool castShadows = true);

    void render();
    // Pixel of the last rendered frame; (0, 0) is the top left corner.
    Ogre::ColourValue pixel(int x, int y) const;
    // Mean brightness (r + g + b) / 3 over a square of the given half size around a pixel.
    float brightness(int x, int y, int halfSize = 2) const;
    // Where a world point lands in the frame, in pixels.
    Ogre::Vector2 project(const Ogre::Vector3& world) const;
    void savePng(const std::string& path) const;

    int width;
    int height;
    Ogre::Camera* camera = nullptr;
    Ogre::TexturePtr texture;
    Ogre::Viewport* viewport = nullptr;
    // The box that casts the shadows the tests look for, centred at (0, 50, 0), 100 units on a side.
    Ogre::SceneNode* centreBox = nullptr;

private:
    Ogre::SceneNode* addBox(const std::string& name, const Ogre::Vector3& position);
    Ogre::Light* addLight(const std::string& name, int type);

    Pipeline pipeline;
    std::string materialName;
    int lightCount = 0;
    std::vector<unsigned char> pixels; // RGBA, rows from the top
};

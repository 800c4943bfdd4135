#pragma once

// A real OGRE GL window for the user-interface tests: an SDL window with its GL context, OGRE's GL render system
// rendering into it (currentGLContext), a scene manager with a camera and a viewport, and the engine's members that
// the user interface reads pointed at them. Runs under Xvfb.

#include "Engine/Services/Engine.h"
#include "Engine/GUI/ImguiManager.h"
#include "Engine/OgreExtensions/EngineWorkQueue.h"
#include "Support/Engine/EngineTestHost.h"

#include <Ogre.h>
#include <OgreLogManager.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

#ifndef ORVIK_OGRE_PLUGIN_FOLDER
#define ORVIK_OGRE_PLUGIN_FOLDER "/usr/lib/x86_64-linux-gnu/OGRE/"
#endif

class GuiTestWindow : public ::testing::Test
{
protected:
    static constexpr int width = 640;  // pixels
    static constexpr int height = 400; // pixels
    // The viewport's clear colour; no ImGui style colour is near it.
    const Ogre::ColourValue background{0.25f, 0.5f, 0.75f, 1.0f};

    void SetUp() override
    {
        ASSERT_TRUE(initSdlVideo()) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        sdlWindow = SDL_CreateWindow("Orvik GUI test", 0, 0, width, height, SDL_WINDOW_OPENGL);
        ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
        glContext = SDL_GL_CreateContext(sdlWindow);
        ASSERT_NE(glContext, nullptr) << SDL_GetError();
        SDL_GL_MakeCurrent(sdlWindow, glContext);

        logManager = new Ogre::LogManager();
        logManager->createLog("EngineGUITests.log", true, false, false);
        root = new Ogre::Root("", "", "");
        installEngineWorkQueue(*root);
        root->loadPlugin(ORVIK_OGRE_PLUGIN_FOLDER "RenderSystem_GL");
        root->loadPlugin(ORVIK_OGRE_PLUGIN_FOLDER "Codec_STBI");
        Ogre::RenderSystem* renderSystem = root->getRenderSystemByName("OpenGL Rendering Subsystem");
        ASSERT_NE(renderSystem, nullptr);
        root->setRenderSystem(renderSystem);
        root->initialise(false);
        Ogre::NameValuePairList params{{"currentGLContext", "true"}};
        renderWindow = root->createRenderWindow("GuiTestWindow", width, height, false, &params);
        renderWindow->setAutoUpdated(false);

        Ogre::ResourceGroupManager::getSingleton().createResourceGroup("Assets");
        sceneManager = root->createSceneManager();
        camera = sceneManager->createCamera("GuiTestCamera");
        camera->setNearClipDistance(0.1f);
        sceneManager->getRootSceneNode()->createChildSceneNode()->attachObject(camera);
        viewport = renderWindow->addViewport(camera);
        viewport->setBackgroundColour(background);
        viewport->setOverlaysEnabled(false);

        engine.sceneManager = sceneManager;
        engine.renderWindow = renderWindow;
        engine.imguiEnabled = true;
    }

    void TearDown() override
    {
        engine.sceneManager = nullptr;
        engine.renderWindow = nullptr;
        engine.imguiEnabled = true;
        // The ImGui renderer holds OGRE buffers: it goes before the scene manager and the root.
        delete Ogre::Singleton<Ogre::ImguiManager>::getSingletonPtr();
        beforeSceneManagerDestroyed();
        if (root)
        {
            if (sceneManager)
                root->destroySceneManager(sceneManager);
            if (renderWindow)
                root->destroyRenderTarget(renderWindow);
            delete root;
        }
        delete logManager;
        if (glContext)
            SDL_GL_DeleteContext(glContext);
        if (sdlWindow)
            SDL_DestroyWindow(sdlWindow);
        SDL_Quit();
    }

    // Extra tear-down of a test that must run while OGRE still lives.
    virtual void beforeSceneManagerDestroyed() {}

    // Creates the ImGui renderer the way the engine's resource set-up does.
    Ogre::ImguiManager* createImgui()
    {
        Ogre::ImguiManager::createSingleton();
        Ogre::ImguiManager* manager = Ogre::ImguiManager::getSingletonPtr();
        manager->init(sceneManager);
        ImGui::GetIO().IniFilename = nullptr; // no imgui.ini in the test's folder
        return manager;
    }

    // Renders the window's viewport once without showing it; the back buffer keeps the picture for reading.
    void renderWindowOnce() { renderWindow->update(false); }

    // The back buffer as RGB bytes, rows top to bottom.
    std::vector<uint8_t> readPixels()
    {
        std::vector<uint8_t> pixels(size_t(width) * height * 3);
        Ogre::PixelBox box(width, height, 1, Ogre::PF_BYTE_RGB, pixels.data());
        renderWindow->copyContentsToMemory(Ogre::Box(0, 0, width, height), box, Ogre::RenderTarget::FB_BACK);
        return pixels;
    }

    static const uint8_t* pixelAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return pixels.data() + (size_t(y) * width + size_t(x)) * 3;
    }

    // The background colour as the 8-bit values the window holds.
    uint8_t backgroundByte(int channel) const { return uint8_t(background[size_t(channel)] * 255.0f + 0.5f); }

    bool isBackground(const std::vector<uint8_t>& pixels, int x, int y) const
    {
        const uint8_t* p = pixelAt(pixels, x, y);
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(p[c]) - int(backgroundByte(c))) > 1)
                return false;
        return true;
    }

    // Pixels of the rectangle that are not the background colour.
    int countNonBackground(const std::vector<uint8_t>& pixels, int left, int top, int right, int bottom) const
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += isBackground(pixels, x, y) ? 0 : 1;
        return count;
    }

    void savePng(const std::vector<uint8_t>& pixels, const std::string& path)
    {
        Ogre::Image image;
        image.loadDynamicImage(const_cast<uint8_t*>(pixels.data()), width, height, 1, Ogre::PF_BYTE_RGB);
        image.save(path);
    }

    SDL_Window* sdlWindow = nullptr;
    SDL_GLContext glContext = nullptr;
    Ogre::LogManager* logManager = nullptr;
    Ogre::Root* root = nullptr;
    Ogre::RenderWindow* renderWindow = nullptr;
    Ogre::SceneManager* sceneManager = nullptr;
    Ogre::Camera* camera = nullptr;
    Ogre::Viewport* viewport = nullptr;
};

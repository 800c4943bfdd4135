#include "Support/Editor/EditorSession.h"

#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/Redraw.h"
#include "Editor/Shell/SceneViewRefresh.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Engine/Services/Engine.h"
#include "Support/Editor/HierarchyDriver.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRenderTargetListener.h>
#include <OgreRenderTexture.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
// Counts the renders of the scene view's render texture, following it when a resize makes a new one.
class SceneViewRenders : public Ogre::RenderTargetListener
{
public:
    ~SceneViewRenders() override { detach(); }
    void postRenderTargetUpdate(const Ogre::RenderTargetEvent&) override { ++count; }
    void follow()
    {
        Ogre::RenderTarget* now = sceneViewTexture ? sceneViewTexture->getBuffer()->getRenderTarget() : nullptr;
        if (now == target)
            return;
        detach();
        target = now;
        if (target)
            target->addListener(this);
    }
    void detach()
    {
        if (target && sceneViewTexture && sceneViewTexture->getBuffer()->getRenderTarget() == target)
            target->removeListener(this);
        target = nullptr;
    }
    Ogre::RenderTarget* target = nullptr;
    int count = 0;
};

// The started editor with the lit scene in view and the pointer resting on an empty part of the hierarchy, where
// moving it hovers nothing.
class SceneViewReuse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(editor.start()) << (editor.messageBoxes.empty() ? "" : editor.messageBoxes.front());
        editor.buildLitScene();
        Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
        cameraNode->setPosition(0.0f, 9.0f, 12.0f);
        cameraNode->lookAt(Ogre::Vector3::ZERO, Ogre::Node::TS_WORLD);
        editor.turns(3);
        ASSERT_TRUE(emptyHierarchySpot(restX, restY)) << "the hierarchy shows no empty space below its rows";
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), restX, restY);
        editor.turns(2);
        editor.writeLayoutNow();
        settle();
        renders.follow();
    }

    // Bare turns until one draws nothing; returns the frames drawn; fails after 50.
    int settle()
    {
        const int frames = editor.settle([this] { renders.follow(); });
        if (frames < 0)
            ADD_FAILURE() << "the editor still draws after 50 turns";
        return frames < 0 ? 50 : frames;
    }

    // The scene view's picture as RGBA floats.
    std::vector<float> picture(int& width, int& height) const { return editor.readSceneView(width, height); }

    // Pixels of the two pictures whose colour differs by more than a rounding.
    static int differingPixels(const std::vector<float>& a, const std::vector<float>& b)
    {
        if (a.size() != b.size())
            return int(std::max(a.size(), b.size()) / 4);
        int differing = 0;
        for (size_t i = 0; i + 3 < a.size(); i += 4)
        {
            float change = 0.0f;
            for (size_t c = 0; c < 3; ++c)
                change = std::max(change, std::fabs(a[i + c] - b[i + c]));
            differing += change > 0.02f ? 1 : 0;
        }
        return differing;
    }

    EditorSession editor;
    SceneViewRenders renders;
    int restX = 0, restY = 0;
};
}

TEST_F(SceneViewReuse, pointerMovesOverTheHierarchyDrawOneFrameEachAndReuseThePicture)
{
    int width = 0, height = 0;
    const std::vector<float> before = picture(width, height);
    const unsigned long framesBefore = editor.window->framesDrawn;
    for (int move = 0; move < 6; ++move)
    {
        // One event as the display sends it; warping the real pointer may bring two, one from SDL and one from X.
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(editor.window->getSdlWindow());
        event.motion.x = restX + (move % 2 == 0 ? 4 : -4);
        event.motion.y = restY + move;
        SDL_PushEvent(&event);
        const int frames = settle();
        EXPECT_EQ(1, frames) << "move " << move << ": one frame handles a move that hovers nothing new";
        EXPECT_EQ(float(event.motion.x), ImGui::GetIO().MousePos.x) << "move " << move << " did not reach ImGui";
    }
    EXPECT_EQ(6u, editor.window->framesDrawn - framesBefore);
    EXPECT_EQ(0, renders.count) << "the scene view rendered for moves over another window";
    EXPECT_EQ(0, differingPixels(before, picture(width, height)));
    // The interface drawn over the kept picture still shows the scene.
    editor.saveWindow(screenshotFolder() + "SceneViewRefresh-HoverKeepsPicture.png");
}

TEST_F(SceneViewReuse, aHoveredRowIsHighlightedWithoutRenderingTheSceneView)
{
    ImGuiWindow* rows = nullptr;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (window->WasActive && std::string(window->Name).find("/##HierarchyVS_") != std::string::npos)
            rows = window;
    ASSERT_NE(nullptr, rows);
    // The first row, well right of its label.
    SDL_WarpMouseInWindow(editor.window->getSdlWindow(), int(rows->Pos.x + rows->Size.x * 0.6f), int(rows->Pos.y + 8));
    const int frames = settle();
    EXPECT_NE(0u, ImGui::GetCurrentContext()->HoveredId) << "the pointer hovers no row";
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 3) << "ImGui needs a frame for the move and one more for what it hovers";
    EXPECT_EQ(0, renders.count);
    editor.saveWindow(screenshotFolder() + "SceneViewRefresh-HoveredRow.png");
}

// Each change, made as the editor's own code makes it, renders the scene view once, and the picture shows it.
TEST_F(SceneViewReuse, eachChangeOfWhatTheViewShowsRendersItOnceAndThePictureShowsIt)
{
    Ogre::SceneManager* scene = engine.sceneManager;
    const struct
    {
        const char* name;
        std::function<void()> change;
        int mostRenders; // a resize takes ImGui's dock a frame or two to lay out
    } cases[] = {
        {"node moved", [&] { scene->getSceneNode("Box")->translate(3.0f, 0.0f, 2.0f); }, 1},
        {"camera moved", [&] { editorCamera->getParentSceneNode()->translate(0.0f, 0.0f, 3.0f); }, 1},
        {"object created",
         [&] {
             Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode("Created");
             node->attachObject(scene->createEntity("Created", Ogre::SceneManager::PT_CUBE));
             node->setPosition(3.0f, 1.0f, 3.0f);
             node->setScale(0.03f, 0.03f, 0.03f);
         },
         1},
        {"object deleted", [&] { editor.window->destroyNodes({"Created"}); }, 1},
        {"material changed",
         [&] {
             scene->getEntity("Floor")->setMaterial(
                 SceneObjectCreator::createColorMaterial("EditorTest/Red", Ogre::ColourValue(0.9f, 0.1f, 0.1f, 1.0f)));
         },
         1},
        {"light recoloured", [&] { scene->getLight("Lamp")->setDiffuseColour(0.2f, 0.4f, 1.0f); }, 1},
        {"ambient light raised", [&] { scene->setAmbientLight(Ogre::ColourValue(0.8f, 0.8f, 0.8f)); }, 1},
        {"selection changed", [&] { selectionManager->selectObject(scene->getSceneNode("Box"), false, true); }, 1},
        {"selection cleared", [&] { selectionManager->selectObject(nullptr, false, true); }, 1},
        {"far clip moved in", [&] { editorCamera->setFarClipDistance(8.0f); }, 1},
        {"far clip moved out", [&] { editorCamera->setFarClipDistance(5500.0f); }, 1},
        {"window resized", [&] { SDL_SetWindowSize(editor.window->getSdlWindow(), 1100, 700); }, 2},
    };
    for (const auto& c : cases)
    {
        int width = 0, height = 0;
        const std::vector<float> before = picture(width, height);
        // A resize renders into a new texture, which the counting listener follows only after the frame.
        const unsigned long rendersBefore = ::SceneViewRefresh::renders();
        renders.count = 0;
        c.change();
        // The change comes with the frame its own input asked for.
        Redraw::request(1);
        settle();
        const int rendered = int(::SceneViewRefresh::renders() - rendersBefore);
        EXPECT_GE(rendered, 1) << c.name << ": the scene view did not render";
        EXPECT_LE(rendered, c.mostRenders) << c.name << ": the scene view rendered again without a change";
        EXPECT_LE(renders.count, rendered);
        EXPECT_GT(differingPixels(before, picture(width, height)), 20) << c.name << ": the picture did not change";
        // Nothing changed since: more frames leave it alone.
        renders.count = 0;
        editor.turns(2);
        settle();
        EXPECT_EQ(0, renders.count) << c.name << ": rendered in the frames after";
    }
    editor.saveSceneView(screenshotFolder() + "SceneViewRefresh-AfterChanges.png");
}

TEST_F(SceneViewReuse, aParticleSystemKeepsTheViewRenderingEveryFrameUntilItGoes)
{
    Ogre::SceneNode* node = SceneObjectCreator::createParticleSystem(engine.sceneManager);
    editor.turns(1);
    renders.count = 0;
    int drawn = 0;
    for (int turn = 0; turn < 5; ++turn)
    {
        const unsigned long before = editor.window->framesDrawn;
        editor.window->runTurn();
        drawn += editor.window->framesDrawn != before ? 1 : 0;
    }
    EXPECT_EQ(5, drawn);
    EXPECT_EQ(5, renders.count);

    editor.window->destroyNodes({node->getName()});
    settle();
    renders.count = 0;
    editor.turns(3);
    EXPECT_EQ(0, renders.count) << "the view went on rendering after the particles went";
}

TEST_F(SceneViewReuse, aButtonHeldOverAnotherWindowRendersTheViewWhileItIsHeld)
{
    // A held button may drag an inspector value or a colour, which the scene graph does not show.
    pushMouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, restX, restY);
    editor.window->runTurn();
    renders.count = 0;
    editor.turns(3);
    EXPECT_EQ(3, renders.count);
    pushMouseButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, restX, restY);
    settle();
    renders.count = 0;
    editor.turns(2);
    EXPECT_EQ(0, renders.count);
}

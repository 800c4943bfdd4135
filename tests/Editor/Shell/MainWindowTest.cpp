#include "Editor/Shell/EditorSession.h"

#include "Editor/AssetEditors/LightingWindow.h"
#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorLayout.h"
#include "Editor/Shell/EditorSettings.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Engine/Core/Engine.h"
#include "Engine/OgreExtensions/DynamicLines.h"
#include "Engine/Scene/SceneSerializer.h"

#include <OgreCamera.h>
#include <OgreLight.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace
{
const char* const LAID_OUT_WINDOWS[] = {"Scene",     "Hierarchy",  "Inspector", "Assets", "Console",
                                        "Lighting", "Navigation", "Preview"};

ImGuiWindow* findWindow(const char* title)
{
    return ImGui::FindWindowByName(title);
}

int zOrder(const char* title)
{
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int index = 0; index < g.Windows.Size; ++index)
        if (g.Windows[index]->Name == std::string(title))
            return index;
    return -1;
}
}

TEST(MainWindow, opensTitledWithTheWindowsOfTheLayout)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start()) << (editor.messageBoxes.empty() ? "" : editor.messageBoxes.front());
    editor.turns(4);

    EXPECT_STREQ("Orvik Engine [OpenGL]", SDL_GetWindowTitle(editor.window->getSdlWindow()));
    const ImVec2 size = editor.window->getWindowSize();
    const std::vector<EditorLayout::Pane> layout = EditorLayout::firstRunLayout(size.x, size.y);
    for (const char* title : LAID_OUT_WINDOWS)
    {
        SCOPED_TRACE(title);
        ImGuiWindow* window = findWindow(title);
        ASSERT_NE(nullptr, window);
        EXPECT_TRUE(window->WasActive);
        const auto pane = std::find_if(layout.begin(), layout.end(), [&](const auto& p) { return p.window == title; });
        ASSERT_NE(layout.end(), pane);
        EXPECT_FLOAT_EQ(pane->x, window->Pos.x);
        EXPECT_FLOAT_EQ(pane->y, window->Pos.y);
        EXPECT_FLOAT_EQ(pane->width, window->Size.x);
        EXPECT_FLOAT_EQ(pane->height, window->Size.y);
    }
    // The terrain editor starts hidden.
    EXPECT_EQ(nullptr, findWindow("Terrain"));

    // Scene at the top left over the Console; Hierarchy over Assets; Preview at the bottom right.
    EXPECT_FLOAT_EQ(0.0f, findWindow("Scene")->Pos.x);
    EXPECT_FLOAT_EQ(EditorLayout::TOP_STRIP_HEIGHT, findWindow("Scene")->Pos.y);
    EXPECT_LT(findWindow("Scene")->Pos.y, findWindow("Console")->Pos.y);
    EXPECT_LT(findWindow("Hierarchy")->Pos.y, findWindow("Assets")->Pos.y);
    EXPECT_LT(findWindow("Hierarchy")->Pos.x, findWindow("Inspector")->Pos.x);
    EXPECT_FLOAT_EQ(size.x, findWindow("Preview")->Pos.x + findWindow("Preview")->Size.x);
    EXPECT_FLOAT_EQ(size.y, findWindow("Preview")->Pos.y + findWindow("Preview")->Size.y);
    // The Inspector is in front of the two windows that share its pane.
    EXPECT_GT(zOrder("Inspector"), zOrder("Lighting"));
    EXPECT_GT(zOrder("Inspector"), zOrder("Navigation"));

    // The scene image, and with it the mouse's hit test, starts below the window's real title bar.
    ImGuiWindow* scene = findWindow("Scene");
    EXPECT_FLOAT_EQ(scene->Pos.x, sceneViewWindow->getImageX());
    EXPECT_FLOAT_EQ(scene->ContentRegionRect.Min.y, sceneViewWindow->getImageY());
    EXPECT_GT(sceneViewWindow->getImageY(), scene->Pos.y + scene->TitleBarHeight() - 1.0f);
    EXPECT_FLOAT_EQ(scene->InnerRect.Max.y, sceneViewWindow->getImageY() + sceneViewWindow->getImageHeight());
    // The render texture follows the image's size.
    EXPECT_EQ(unsigned(sceneViewWindow->getImageWidth()), sceneViewTexture->getWidth());
    EXPECT_EQ(unsigned(sceneViewWindow->getImageHeight()), sceneViewTexture->getHeight());
    EXPECT_TRUE(editor.messageBoxes.empty());
}

TEST(MainWindow, hidingAWindowFromItsFlagRemovesItUntilTheFlagIsSetAgain)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    inspectorWindow->visible = false;
    editor.turns(2);
    EXPECT_FALSE(findWindow("Inspector")->WasActive);
    // Lighting now takes the pane; a window that is drawn again keeps its place in the layout.
    EXPECT_TRUE(findWindow("Lighting")->WasActive);
    inspectorWindow->visible = true;
    editor.turns(2);
    EXPECT_TRUE(findWindow("Inspector")->WasActive);
    EXPECT_FLOAT_EQ(findWindow("Lighting")->Pos.x, findWindow("Inspector")->Pos.x);
}

TEST(MainWindow, windowsCameraAndLastSceneComeBackAfterARestart)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    // A scene file with one light, opened as a user opens it.
    Ogre::SceneManager* scene = engine.sceneManager;
    Ogre::SceneNode* lamp = scene->getRootSceneNode()->createChildSceneNode("Lamp");
    lamp->attachObject(scene->createLight("Lamp"));
    lamp->setPosition(1, 2, 3);
    editor.folder.writeFile("Project/Assets/Levels/.keep", "");
    SceneSerializer().SaveScene(scene, editor.project + "Assets/Levels/Level.scene");
    editor.window->openScene(editor.project + "Assets/Levels/Level.scene");
    editor.turns(1);
    EXPECT_STREQ("Orvik Engine - Level.scene [OpenGL]", SDL_GetWindowTitle(editor.window->getSdlWindow()));

    editorCamera->getParentSceneNode()->setPosition(3, 4, 5);
    const Ogre::Quaternion turned(Ogre::Degree(30), Ogre::Vector3::UNIT_Y);
    editorCamera->getParentSceneNode()->setOrientation(turned);
    inspectorWindow->visible = false;
    consoleWindow->visible = false;
    editor.turns(1);
    editor.stop();

    EditorSettings saved;
    saved.load(editor.project + "Settings/Editor.settings");
    EXPECT_EQ("Levels/Level.scene", saved.lastScene);
    EXPECT_FALSE(saved.showInspector);
    EXPECT_FALSE(saved.showConsole);
    EXPECT_TRUE(saved.showHierarchy);

    ASSERT_TRUE(editor.start()) << (editor.messageBoxes.empty() ? "" : editor.messageBoxes.back());
    editor.turns(3);
    EXPECT_TRUE(editorCamera->getParentSceneNode()->getPosition().positionEquals(Ogre::Vector3(3, 4, 5), 1e-4f));
    EXPECT_TRUE(editorCamera->getParentSceneNode()->getOrientation().equals(turned, Ogre::Degree(0.1f)));
    EXPECT_FALSE(inspectorWindow->visible);
    EXPECT_FALSE(consoleWindow->visible);
    EXPECT_EQ(nullptr, findWindow("Inspector"));
    EXPECT_EQ(editor.project + "Assets/Levels/Level.scene", openScenePath);
    EXPECT_STREQ("Orvik Engine - Level.scene [OpenGL]", SDL_GetWindowTitle(editor.window->getSdlWindow()));
    ASSERT_TRUE(engine.sceneManager->hasSceneNode("Lamp"));
    EXPECT_TRUE(engine.sceneManager->getSceneNode("Lamp")->getPosition().positionEquals(Ogre::Vector3(1, 2, 3)));
    // The light is marked in the scene view by its billboard.
    EXPECT_TRUE(engine.sceneManager->hasSceneNode("Lamp_gizmo"));
}

TEST(MainWindow, aLastSceneThatWasDeletedLeavesAnEmptyScene)
{
    EditorSession editor;
    {
        EditorSettings settings;
        settings.lastScene = "Gone.scene";
        settings.save(editor.project + "Settings/Editor.settings");
    }
    ASSERT_TRUE(editor.start());
    editor.turns(1);
    EXPECT_TRUE(openScenePath.empty());
    EXPECT_STREQ("Orvik Engine [OpenGL]", SDL_GetWindowTitle(editor.window->getSdlWindow()));
    EXPECT_EQ("None", lightingWindow->skyboxMaterial);
    EXPECT_TRUE(editor.messageBoxes.empty());
}

TEST(MainWindow, sceneViewRendersTheGridsAndALitObject)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    EXPECT_EQ(402u * 2, editor.window->grid->getNumPoints());
    EXPECT_EQ(102u * 2, editor.window->grid2->getNumPoints());
    ASSERT_TRUE(engine.sceneManager->hasSceneNode("EditorGrid"));
    ASSERT_TRUE(engine.sceneManager->hasSceneNode("EditorGrid_2"));

    editor.buildLitScene();
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    cameraNode->setPosition(4.0f, 6.0f, 9.0f);
    cameraNode->lookAt(Ogre::Vector3(0.0f, 1.0f, 0.0f), Ogre::Node::TS_WORLD);
    editor.turns(4);

    int width = 0, height = 0;
    std::vector<float> pixels = editor.readSceneView(width, height);
    const auto brightness = [&](const Ogre::Vector3& world) {
        const Ogre::Vector3 clip = editorCamera->getProjectionMatrix() * (editorCamera->getViewMatrix() * world);
        const int x = int((clip.x * 0.5f + 0.5f) * float(width));
        const int y = int((0.5f - clip.y * 0.5f) * float(height));
        const float* p = &pixels[(size_t(y) * width + x) * 4];
        return (p[0] + p[1] + p[2]) / 3.0f;
    };
    // The box stands out from the background behind it (it receives the scene's ambient light).
    const float boxTop = brightness(Ogre::Vector3(0.0f, 2.0f, 0.0f));
    const float beyondBox = brightness(Ogre::Vector3(0.0f, 0.0f, -30.0f));
    EXPECT_GT(std::abs(boxTop - beyondBox), 0.1f);
    // Grid lines are lighter than the background between them.
    const float onLine = brightness(Ogre::Vector3(5.0f, 0.0f, -3.5f));
    const float betweenLines = brightness(Ogre::Vector3(5.5f, 0.0f, -3.5f));
    EXPECT_GT(onLine, betweenLines + 0.01f);

    editor.saveSceneView(screenshotFolder() + "SceneView.png");
    editor.saveWindow(screenshotFolder() + "Editor.png");

    // Without the grid the lines are gone.
    editor.window->toggleGrid();
    editor.turns(2);
    pixels = editor.readSceneView(width, height);
    EXPECT_NEAR(betweenLines, brightness(Ogre::Vector3(5.0f, 0.0f, -3.5f)), 0.01f);
    EXPECT_FALSE(editor.window->grid->isVisible());
}

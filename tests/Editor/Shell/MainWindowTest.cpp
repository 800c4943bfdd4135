/*
 * Runs whole editor sessions in a temporary project and checks the main window from outside: dock
 * layout, saved state, scene view rendering, shutdown and error handling. A test prepares files or
 * changes the editor's globals, runs some turns so that the frames take effect, then reads ImGui's
 * windows, the global window pointers, pixels or console messages. State that must survive a
 * restart travels through the project's Settings folder: stop() writes it and the next start()
 * reads it. Files meant for a start are therefore written while no session runs.
 */
#include "Support/Editor/EditorSession.h"

#include "Editor/AssetEditors/LightingWindow.h"
#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorLayout.h"
#include "Editor/Shell/EditorSettings.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Assets/ResourceMap.h"
#include "Editor/Shell/SceneViewRefresh.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/DynamicLines.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/ProjectSettings.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreLight.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace
{
// The windows in front of their tiles after start-up (the terrain editor starts hidden).
const char* const FRONT_WINDOWS[] = {"Scene", "Hierarchy", "Inspector", "Assets", "Console", "Preview"};

// ImGui gives null for a window that was never begun in this context, while a window hidden later
// is still found. WasActive tells whether it was drawn in the frame before the latest one, so a
// change of visibility needs more than one frame to show there.
ImGuiWindow* findWindow(const char* title)
{
    return ImGui::FindWindowByName(title);
}

}

TEST(MainWindow, opensTitledWithTheWindowsOfTheFirstRunLayout)
{
    EditorSession editor;
    // The first message box usually holds the reason for a failed start, so it is added to the
    // failure text.
    ASSERT_TRUE(editor.start()) << (editor.messageBoxes.empty() ? "" : editor.messageBoxes.front());
    editor.turns(4);

    EXPECT_STREQ("Orvik Engine [OpenGL]", SDL_GetWindowTitle(editor.window->getSdlWindow()));
    const ImVec2 size = editor.window->getWindowSize();
    const Docking::DockSpace& dock = editor.window->layout->dock;
    EXPECT_EQ("HUB_DockSpace", dock.getName());
    // Every front window covers its tile exactly.
    for (const char* title : FRONT_WINDOWS)
    {
        SCOPED_TRACE(title);
        ImGuiWindow* window = findWindow(title);
        ASSERT_NE(nullptr, window);
        EXPECT_TRUE(window->WasActive);
        // The expected place comes from the dock tree and the actual one from ImGui, so the two
        // must agree on position and size.
        const Docking::DockSpace::Rect tile = dock.tileRect(dock.nodeOf(title));
        EXPECT_FLOAT_EQ(tile.min.x, window->Pos.x);
        EXPECT_FLOAT_EQ(tile.min.y, window->Pos.y);
        EXPECT_FLOAT_EQ(tile.width(), window->Size.x);
        EXPECT_FLOAT_EQ(tile.height(), window->Size.y);
    }
    // Lighting and Navigation are tabs behind the Inspector, which is in front after start-up; nothing of them
    // shows through it.
    const Docking::DockSpace::NodeId inspector = dock.nodeOf("Inspector");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<std::string>{"Inspector", "Lighting", "Navigation"}), dock.windowsOf(inspector));
    EXPECT_EQ("Inspector", dock.activeWindow(inspector));
    for (const char* behind : {"Lighting", "Navigation"})
        EXPECT_TRUE(findWindow(behind) == nullptr || !findWindow(behind)->WasActive) << behind;
    // Tabs may touch, so one pixel of tolerance is left between the Inspector's right edge and
    // Lighting's left edge.
    EXPECT_GT(dock.tabRect("Lighting").min.x, dock.tabRect("Inspector").max.x - 1.0f);
    // The terrain editor starts hidden, and Preview takes its room below the Inspector.
    EXPECT_EQ(nullptr, findWindow("Terrain"));
    // The splitter lies between the two tiles, so Preview begins one splitter's width below the
    // Inspector's tile.
    EXPECT_FLOAT_EQ(dock.tileRect(inspector).max.y + dock.splitterSize, findWindow("Preview")->Pos.y);

    // Scene at the top left over the Console; Hierarchy over Assets in the middle column; the right column
    // reaches the window's right and bottom edges; the 58-pixel strip above stays free.
    const float top = EditorLayout::TOP_STRIP_HEIGHT;
    EXPECT_FLOAT_EQ(0.0f, findWindow("Scene")->Pos.x);
    EXPECT_FLOAT_EQ(top, findWindow("Scene")->Pos.y);
    EXPECT_LT(findWindow("Scene")->Pos.y, findWindow("Console")->Pos.y);
    EXPECT_FLOAT_EQ(size.y, findWindow("Console")->Pos.y + findWindow("Console")->Size.y);
    // The share is taken from the height below the top strip. With 800 pixels below it the Console
    // should be 120 high, and 117 to 123 passes.
    EXPECT_NEAR(0.15f * (size.y - top), findWindow("Console")->Size.y, 3.0f);
    // The middle and right columns together take 35 percent of the width: in a window 1000 pixels
    // wide the Hierarchy starts near x = 650.
    EXPECT_NEAR(0.35f * size.x, size.x - findWindow("Hierarchy")->Pos.x, 3.0f);
    EXPECT_LT(findWindow("Hierarchy")->Pos.y, findWindow("Assets")->Pos.y);
    EXPECT_FLOAT_EQ(findWindow("Hierarchy")->Pos.x, findWindow("Assets")->Pos.x);
    EXPECT_LT(findWindow("Hierarchy")->Pos.x, findWindow("Inspector")->Pos.x);
    EXPECT_FLOAT_EQ(top, findWindow("Inspector")->Pos.y);
    EXPECT_FLOAT_EQ(size.x, findWindow("Preview")->Pos.x + findWindow("Preview")->Size.x);
    EXPECT_FLOAT_EQ(size.y, findWindow("Preview")->Pos.y + findWindow("Preview")->Size.y);

    // The scene image, and with it the mouse's hit test, starts below the tab strip.
    ImGuiWindow* scene = findWindow("Scene");
    EXPECT_FLOAT_EQ(scene->Pos.x, sceneViewWindow->getImageX());
    EXPECT_FLOAT_EQ(dock.contentRect("Scene").min.y, sceneViewWindow->getImageY());
    EXPECT_GT(sceneViewWindow->getImageY(), dock.tabRect("Scene").max.y - 1.0f);
    EXPECT_FLOAT_EQ(scene->InnerRect.Max.y, sceneViewWindow->getImageY() + sceneViewWindow->getImageHeight());
    // The render texture follows the image's size.
    EXPECT_EQ(unsigned(sceneViewWindow->getImageWidth()), sceneViewTexture->getWidth());
    // The cast drops any fraction of a pixel, as a texture has whole rows and columns.
    EXPECT_EQ(unsigned(sceneViewWindow->getImageHeight()), sceneViewTexture->getHeight());
    EXPECT_TRUE(editor.messageBoxes.empty());
}

TEST(MainWindow, aHiddenWindowLeavesNoEmptyPaneAndComesBackAsATab)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    const Docking::DockSpace& dock = editor.window->layout->dock;
    // Remembered before anything is hidden; this edge is where the Scene must end without the
    // Console and where the Console must end once it is back.
    const float consoleBottom = findWindow("Console")->Pos.y + findWindow("Console")->Size.y;

    inspectorWindow->visible = false;
    consoleWindow->visible = false;
    // Several frames are needed: the layout has to close the empty tile, and WasActive lags one
    // frame behind.
    editor.turns(3);
    EXPECT_FALSE(findWindow("Inspector")->WasActive);
    // Lighting takes the Inspector's tab; the Scene grows over the Console's strip.
    EXPECT_TRUE(findWindow("Lighting")->WasActive);
    EXPECT_FALSE(findWindow("Console")->WasActive);
    EXPECT_FLOAT_EQ(consoleBottom, findWindow("Scene")->Pos.y + findWindow("Scene")->Size.y);
    // The image inside the Scene window is checked after one more turn, when it has had a frame to
    // follow the window's new size.
    editor.turns(1);
    EXPECT_FLOAT_EQ(consoleBottom, sceneViewWindow->getImageY() + sceneViewWindow->getImageHeight());

    inspectorWindow->visible = true;
    consoleWindow->visible = true;
    editor.turns(2);
    // The Inspector must return to the tile it shared with Lighting, not to a tile of its own.
    EXPECT_EQ(dock.nodeOf("Lighting"), dock.nodeOf("Inspector"));
    EXPECT_TRUE(findWindow("Console")->WasActive);
    EXPECT_FLOAT_EQ(consoleBottom, findWindow("Console")->Pos.y + findWindow("Console")->Size.y);
    EXPECT_LT(findWindow("Scene")->Pos.y + findWindow("Scene")->Size.y, findWindow("Console")->Pos.y);
}

TEST(MainWindow, eachProjectKeepsItsLayoutInItsSettingsFolder)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(4); // past the frames in which the Inspector is brought to the front
    Docking::DockSpace& dock = editor.window->layout->dock;
    // The user puts the Console behind the Hierarchy, where it comes to the front, and brings Lighting forward.
    dock.dockWindow("Console", dock.nodeOf("Hierarchy"));
    dock.selectWindow("Console");
    // Saved as the active tab, so that the restart below can show the Inspector coming forward in
    // spite of the stored choice.
    dock.selectWindow("Lighting");
    editor.turns(2);
    // The layout file is read only after stop(), which has written it by then.
    editor.stop();

    std::ifstream file(editor.project + "Settings/imgui.ini");
    // The parentheses around the first iterator keep the line from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("[Docking][HUB_DockSpace]\n"));
    EXPECT_NE(std::string::npos, text.find("active 7 Lighting\n")) << text;

    ASSERT_TRUE(editor.start());
    editor.turns(3);
    // Fetched anew, since the earlier reference belonged to the layout of the window that stop()
    // took down.
    const Docking::DockSpace& loaded = editor.window->layout->dock;
    EXPECT_EQ((std::vector<std::string>{"Hierarchy", "Console"}), loaded.windowsOf(loaded.nodeOf("Hierarchy")));
    ASSERT_NE(nullptr, findWindow("Console"));
    EXPECT_TRUE(findWindow("Console")->WasActive);
    EXPECT_FLOAT_EQ(loaded.tileRect(loaded.nodeOf("Hierarchy")).min.y, findWindow("Console")->Pos.y);
    // Each start brings the Inspector to the front of its tile again.
    EXPECT_EQ("Inspector", loaded.activeWindow(loaded.nodeOf("Inspector")));
    editor.stop();

    // A section that is not a layout gives the first-run layout again.
    {
        // Opening the stream empties the file, so nothing of the saved layout remains. The block
        // closes it, and so flushes it, before the editor starts.
        std::ofstream broken(editor.project + "Settings/imgui.ini");
        broken << "[Docking][HUB_DockSpace]\nsplit 0 x 2 1 2\n";
    }
    ASSERT_TRUE(editor.start());
    editor.turns(3);
    const Docking::DockSpace& rebuilt = editor.window->layout->dock;
    // The Console alone in its tile shows the first-run layout; the layout saved above had it
    // together with the Hierarchy.
    EXPECT_EQ(std::vector<std::string>{"Console"}, rebuilt.windowsOf(rebuilt.nodeOf("Console")));
    EXPECT_EQ("Inspector", rebuilt.activeWindow(rebuilt.nodeOf("Inspector")));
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
    // Writing a placeholder file makes the Levels folder exist before the scene is saved into it.
    editor.folder.writeFile("Project/Assets/Levels/.keep", "");
    SceneSerializer().SaveScene(scene, editor.project + "Assets/Levels/Level.scene");
    editor.window->openScene(editor.project + "Assets/Levels/Level.scene");
    editor.turns(1);
    EXPECT_STREQ("Orvik Engine - Level.scene [OpenGL]", SDL_GetWindowTitle(editor.window->getSdlWindow()));

    // The camera is placed through its parent node, so that node's position and orientation are
    // what must survive the restart.
    editorCamera->getParentSceneNode()->setPosition(3, 4, 5);
    const Ogre::Quaternion turned(Ogre::Degree(30), Ogre::Vector3::UNIT_Y);
    editorCamera->getParentSceneNode()->setOrientation(turned);
    inspectorWindow->visible = false;
    consoleWindow->visible = false;
    editor.turns(1);
    editor.stop();

    // Reads the file between the two sessions, so that a fault in saving can be told from one in
    // loading.
    EditorSettings saved;
    saved.load(editor.project + "Settings/Editor.settings");
    // The scene is stored relative to the assets folder, while openScenePath below holds the full
    // path.
    EXPECT_EQ("Levels/Level.scene", saved.lastScene);
    EXPECT_FALSE(saved.showInspector);
    EXPECT_FALSE(saved.showConsole);
    EXPECT_TRUE(saved.showHierarchy);

    ASSERT_TRUE(editor.start()) << (editor.messageBoxes.empty() ? "" : editor.messageBoxes.back());
    editor.turns(3);
    // The small tolerances allow for rounding on the way through the settings file.
    EXPECT_TRUE(editorCamera->getParentSceneNode()->getPosition().positionEquals(Ogre::Vector3(3, 4, 5), 1e-4f));
    EXPECT_TRUE(editorCamera->getParentSceneNode()->getOrientation().equals(turned, Ogre::Degree(0.1f)));
    EXPECT_FALSE(inspectorWindow->visible);
    EXPECT_FALSE(consoleWindow->visible);
    // Null, not merely inactive: the Inspector was hidden from the first frame of this session, so
    // ImGui was never asked to begin it.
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
        // Written before the first start(), so the session finds the name of a scene that does not
        // exist.
        EditorSettings settings;
        settings.lastScene = "Gone.scene";
        settings.save(editor.project + "Settings/Editor.settings");
    }
    ASSERT_TRUE(editor.start());
    editor.turns(1);
    // A missing scene counts as no scene: no path, no file name in the title, no skybox material
    // and no message box.
    EXPECT_TRUE(openScenePath.empty());
    EXPECT_STREQ("Orvik Engine [OpenGL]", SDL_GetWindowTitle(editor.window->getSdlWindow()));
    EXPECT_EQ("None", lightingWindow->skyboxMaterial);
    EXPECT_TRUE(editor.messageBoxes.empty());
}

TEST(MainWindow, aDamagedAssetDatabaseIsKeptAsideRebuiltAndToldOnce)
{
    EditorSession editor;
    const std::string damaged = "serialization::archive, cut short";
    editor.folder.writeFile("Project/Library/ResourceMap.bin", damaged);
    // Gives the rebuilt database an asset to list; the last check asks for its GUID.
    editor.folder.writeFile("Project/Assets/Textures/rock.png", "x");
    ASSERT_TRUE(editor.start());
    editor.turns(1);
    EXPECT_TRUE(editor.messageBoxes.empty());
    // The messages are counted rather than searched for one match, so that a repeated report fails
    // the test too.
    int told = 0;
    for (const ConsoleMessage& message : consoleWindow->messages)
        if (message.text.find("ResourceMap.bin.damaged") != std::string::npos)
        {
            ++told;
            EXPECT_EQ(message.type, ConsoleWindow::Error);
            EXPECT_NE(message.text.find("references by GUID fall back to their stored paths"), std::string::npos)
                << message.text;
        }
    EXPECT_EQ(told, 1);
    // Opened in binary so that the bytes are compared exactly as written; the empty braces stand
    // for the end-of-stream iterator.
    std::ifstream kept(editor.project + "Library/ResourceMap.bin.damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damaged);
    EXPECT_FALSE(ResourceMap::getGuidByPath("Textures/rock.png").empty()) << "the database was rebuilt";
}

TEST(MainWindow, sceneViewRendersTheGridsAndTheLightsOfTheScene)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    EXPECT_EQ(402u * 2, editor.window->grid->getNumPoints());
    EXPECT_EQ(102u * 2, editor.window->grid2->getNumPoints());
    ASSERT_TRUE(engine.sceneManager->hasSceneNode("EditorGrid"));
    ASSERT_TRUE(engine.sceneManager->hasSceneNode("EditorGrid_2"));

    editor.buildLitScene();
    // The view is fixed here because the sample points below must all lie inside the picture.
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    cameraNode->setPosition(4.0f, 6.0f, 9.0f);
    cameraNode->lookAt(Ogre::Vector3(0.0f, 1.0f, 0.0f), Ogre::Node::TS_WORLD);
    editor.turns(4);

    int width = 0, height = 0;
    std::vector<float> pixels = editor.readSceneView(width, height);
    // Reads the picture at a world point. OGRE's matrix product divides by w, so clip runs from -1
    // to 1 across the view; y is flipped because rows count from the top. In an 800 by 600 image,
    // clip (0.5, 0.5) becomes pixel (600, 150). The point must be in view, or the index leaves the
    // image. Pixels are four floats, of which the fourth is ignored, and they are captured by
    // reference, so a later readSceneView changes what this returns.
    const auto brightness = [&](const Ogre::Vector3& world) {
        const Ogre::Vector3 clip = editorCamera->getProjectionMatrix() * (editorCamera->getViewMatrix() * world);
        const int x = int((clip.x * 0.5f + 0.5f) * float(width));
        const int y = int((0.5f - clip.y * 0.5f) * float(height));
        const float* p = &pixels[(size_t(y) * width + x) * 4];
        return (p[0] + p[1] + p[2]) / 3.0f;
    };
    // The directional sun comes from -x and above: the box's top is lit, its +x side faces away.
    const float top = brightness(Ogre::Vector3(0.0f, 2.0f, 0.0f));
    const float awaySide = brightness(Ogre::Vector3(1.0f, 1.0f, 0.0f));
    EXPECT_GT(top, awaySide + 0.15f) << "top " << top << ", side " << awaySide;
    // The point light brightens the floor near it beyond what the sun gives the floor elsewhere.
    const float nearLamp = brightness(Ogre::Vector3(-3.0f, 0.0f, 4.0f));
    // The two floor points share height and z and mirror each other in x. The sun is directional
    // and meets both at the same angle, so the lamp has to make the difference.
    const float farFromLamp = brightness(Ogre::Vector3(3.0f, 0.0f, 4.0f));
    EXPECT_GT(nearLamp, farFromLamp + 0.1f) << "near " << nearLamp << ", far " << farFromLamp;
    // Beyond the floor, grid lines are lighter than the background between them.
    const float onLine = brightness(Ogre::Vector3(5.0f, 0.0f, -14.5f));
    // Half a unit beside the line at x = 5. Both points keep z at -14.5, between the lines that
    // run the other way, so x alone decides whether a line is hit.
    const float betweenLines = brightness(Ogre::Vector3(5.5f, 0.0f, -14.5f));
    EXPECT_GT(onLine, betweenLines + 0.01f);

    // The pictures are taken before the grid is switched off, so they show it.
    editor.saveSceneView(screenshotFolder() + "SceneView.png");
    editor.saveWindow(screenshotFolder() + "Editor.png");

    // The window shows the scene image as the render texture holds it: the lit floor near the lamp is not
    // blended away into the window's background by the texture's alpha.
    int windowWidth = 0, windowHeight = 0;
    const std::vector<unsigned char> window = editor.readWindow(windowWidth, windowHeight);
    // Does the same projection for the whole window: the image's corner is added, and pixels are
    // three bytes. Dividing by 255 brings the mean to the scale of brightness(): bytes 51, 102 and
    // 153 average 102 and give 0.4.
    const auto imagePixel = [&](const Ogre::Vector3& world) {
        const Ogre::Vector3 clip = editorCamera->getProjectionMatrix() * (editorCamera->getViewMatrix() * world);
        const int x = int(sceneViewWindow->getImageX()) + int((clip.x * 0.5f + 0.5f) * float(width));
        const int y = int(sceneViewWindow->getImageY()) + int((0.5f - clip.y * 0.5f) * float(height));
        const unsigned char* p = &window[(size_t(y) * windowWidth + x) * 3];
        return (p[0] + p[1] + p[2]) / 3.0f / 255.0f;
    };
    const Ogre::Vector3 lampFloor(-3.0f, 0.0f, 4.0f);
    // The float texture may hold values above 1, which the window's bytes cannot show, so the
    // expected value is capped at 1.
    EXPECT_NEAR(imagePixel(lampFloor), std::min(brightness(lampFloor), 1.0f), 0.08f);
    EXPECT_GT(imagePixel(lampFloor), imagePixel(Ogre::Vector3(3.0f, 0.0f, 4.0f)) + 0.05f);

    // Without the grid the lines are gone.
    editor.window->toggleGrid();
    editor.turns(2);
    // Refills the vector that brightness() refers to; without this the check below would look at
    // the old frame.
    pixels = editor.readSceneView(width, height);
    // The spot where a line ran must now look like the background measured earlier between two
    // lines.
    EXPECT_NEAR(betweenLines, brightness(Ogre::Vector3(5.0f, 0.0f, -14.5f)), 0.01f);
    EXPECT_FALSE(editor.window->grid->isVisible());
}

// The window's own pass draws the interface only: it searches no scene object, and the scene view, which renders
// before it, finds them all again the next frame.
TEST(MainWindow, theWindowsOwnPassSearchesNoSceneObject)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.buildLitScene();
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    cameraNode->setPosition(4.0f, 6.0f, 9.0f);
    cameraNode->lookAt(Ogre::Vector3(0.0f, 1.0f, 0.0f), Ogre::Node::TS_WORLD);
    editor.turns(2);

    // OGRE calls this listener when a camera's search reaches the object, so the counts by camera
    // name tell which pass looked at the box.
    struct Searches : Ogre::MovableObject::Listener
    {
        bool objectRendering(const Ogre::MovableObject* object, const Ogre::Camera* camera) override
        {
            // A name not yet in the map starts at zero.
            ++byCamera[camera->getName()];
            // The scene stays as the user left it while it is searched.
            visibleEachTime = visibleEachTime && object->isVisible();
            // Returning false would keep the box out of the picture; the listener should watch
            // without changing what is rendered.
            return true;
        }
        std::map<std::string, int> byCamera;
        bool visibleEachTime = true;
    } searches;
    Ogre::Entity* box = engine.sceneManager->getEntity("Box");
    box->setListener(&searches);
    const int frames = 3;
    for (int frame = 0; frame < frames; ++frame)
    {
        // Marks the scene as changed before each turn, so that the scene view has a reason to
        // render in each of the three frames.
        SceneViewRefresh::markChanged();
        editor.turns(1);
    }
    // The listener lives on the stack and is destroyed before the session, so the box must let go
    // of it first; OGRE would otherwise notify it when the box is destroyed.
    box->setListener(nullptr);
    // Looking up a camera that never searched the box inserts a zero, which is the expected result
    // for the interface's camera.
    EXPECT_EQ(0, searches.byCamera[uiCamera->getName()]);
    // At least one search per frame; one frame may search the scene more than once for the same
    // camera.
    EXPECT_GE(searches.byCamera[editorCamera->getName()], frames);
    EXPECT_TRUE(searches.visibleEachTime);
    // The scene manager's switch must be on again after the frame, or later searches would find
    // nothing.
    EXPECT_TRUE(engine.sceneManager->getFindVisibleObjects());
    EXPECT_TRUE(asGameObject(box->getParentSceneNode())->active);
}

// The docked windows are reached through their globals; a main window that goes must take them along (they were
// left behind before, one set for every main window the process made).
TEST(MainWindow, takesItsWindowsWithItWhenItGoes)
{
    EditorSession session;
    ASSERT_TRUE(session.start());
    session.turns(2);
    // Checked first, so that the null pointers after stop() prove a change and not windows that
    // were never made.
    ASSERT_NE(sceneViewWindow, nullptr);
    ASSERT_NE(consoleWindow, nullptr);
    ASSERT_NE(inspectorWindow, nullptr);
    session.stop();
    EXPECT_EQ(mainWindow, nullptr);
    EXPECT_EQ(sceneViewWindow, nullptr);
    EXPECT_EQ(consoleWindow, nullptr);
    EXPECT_EQ(inspectorWindow, nullptr);
    EXPECT_EQ(assetsWindow, nullptr);
    EXPECT_EQ(lightingWindow, nullptr);
}

TEST(MainWindow, shadowResolutionsTheDriverCannotMakeStartOnTheDefaultsWithShadowsDrawn)
{
    EditorSession editor;
    {
        // These values are in the settings file before the session starts, so start-up itself has
        // to deal with them. The tag is valid and shows whether the rest of the file is still
        // taken over.
        ProjectSettings settings;
        settings.directionalShadowResolution = 65536;
        settings.pointShadowResolution = 2147483647;
        settings.tags = {"Kept"};
        settings.save(editor.project + "Settings/Main.settings");
    }
    ASSERT_TRUE(editor.start());
    editor.buildLitScene();
    // Both lights cast shadows, so the frames below have shadows to draw at the resolutions in
    // use.
    for (const char* name : {"Sun", "Lamp"})
        engine.sceneManager->getLight(name)->setCastShadows(true);
    editor.turns(3);

    // Each kind of light falls back to its own default: 1024 for directional and 512 for point
    // shadows.
    EXPECT_EQ(1024, DeferredShadingSystem::directionalShadowResolution);
    EXPECT_EQ(512, DeferredShadingSystem::pointShadowResolution);
    EXPECT_EQ(std::vector<std::string>{"Kept"}, projectSettings->tags) << "the rest of the file stands";
    const std::string path = editor.project + "Settings/Main.settings";
    std::vector<std::string> lines;
    // Picks the messages that begin with these words and puts the numeric type in front, so that
    // one comparison covers severity, text, order and number of reports.
    for (const ConsoleMessage& message : consoleWindow->messages)
        if (message.text.find("The project settings") == 0)
            lines.push_back(std::to_string(message.type) + " " + message.text);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "3 The project settings \"" + path + "\" hold a directional shadow resolution of 65536, "
                         "which is not one of 128, 256, 512, 1024 or 2048; it takes 1024",
                         "3 The project settings \"" + path + "\" hold a point shadow resolution of 2147483647, "
                         "which is not one of 128, 256, 512, 1024 or 2048; it takes 512"}));
    EXPECT_TRUE(editor.messageBoxes.empty());
}

TEST(MainWindow, aLastSceneOutsideTheAssetsFolderIsNotOpened)
{
    EditorSession editor;
    // A scene beside the project, which a saved scene must never overwrite.
    ASSERT_TRUE(editor.start());
    // A node with a name of its own: if it turns up in a later session, the outside scene was
    // loaded.
    engine.sceneManager->getRootSceneNode()->createChildSceneNode("Outsider")->setPosition(1, 2, 3);
    editor.folder.writeFile("Outside/.keep", "");
    SceneSerializer().SaveScene(engine.sceneManager, editor.folder.path() + "Outside/Level.scene");
    editor.stop();
    // Without this check a scene that was never saved would also count as not opened, and the test
    // would prove nothing.
    ASSERT_TRUE(std::ifstream(editor.folder.path() + "Outside/Level.scene").good());
    // Kept to show at the end of each pass that the file was not rewritten.
    const std::string outside = editor.folder.readFile("Outside/Level.scene");
    // Three ways out of the assets folder: straight up, up after first entering a subfolder, and
    // an absolute path. From Project/Assets, "../.." leads to the folder that holds Project, and
    // so does "Levels/../../..".
    for (const std::string& lastScene :
         {std::string("../../Outside/Level.scene"), std::string("Levels/../../../Outside/Level.scene"),
          editor.folder.path() + "Outside/Level.scene"})
    {
        SCOPED_TRACE(lastScene);
        {
            EditorSettings settings;
            settings.lastScene = lastScene;
            // The save must succeed, or the pass would run with the last scene of another pass. No
            // session is running here that could write the file again.
            ASSERT_TRUE(settings.save(editor.project + "Settings/Editor.settings"));
        }
        ASSERT_TRUE(editor.start());
        editor.turns(1);
        EXPECT_TRUE(openScenePath.empty());
        EXPECT_FALSE(engine.sceneManager->hasSceneNode("Outsider"));
        bool told = false;
        // The whole text is compared, so the message must name both the refused path and the
        // settings file it came from.
        for (const ConsoleMessage& message : consoleWindow->messages)
            told = told || (message.type == ConsoleWindow::Error &&
                            message.text == "The last scene \"" + lastScene + "\" of \"" + editor.project +
                                                "Settings/Editor.settings\" is not inside the assets folder; it is "
                                                "not opened");
        EXPECT_TRUE(told);
        // The comparison comes after stop(), so that anything written to the scene on the way out
        // would be noticed too.
        editor.stop();
        EXPECT_EQ(outside, editor.folder.readFile("Outside/Level.scene"));
    }
}
namespace
{
// The editor's interface with one more window whose drawing fails half way, deep in ImGui's stacks.
void drawInterfaceThenFail()
{
    // The normal interface is drawn first, so the failure comes late in a frame that already holds
    // the editor's own windows.
    MainWindow::updateEditorUI();
    // The window, the ID, the child and the style variable are deliberately left open: the
    // exception skips their closing calls, and the editor has to unwind the stacks itself.
    ImGui::Begin("Probe");
    ImGui::PushID("row");
    ImGui::BeginChild("list");
    // If this stayed pushed, all later frames would be drawn at half opacity; the test looks at
    // the style's alpha for that reason.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.5f);
    throw std::runtime_error("the probe's file is gone");
}

// Counts error messages whose whole text matches; each comparison adds 0 or 1. Callers expect
// exactly 1, which rules out both silence and a report repeated each frame.
int errorLinesWith(const std::string& text)
{
    int count = 0;
    for (const ConsoleMessage& message : consoleWindow->messages)
        count += message.type == ConsoleWindow::Error && message.text == text;
    return count;
}
}

TEST(MainWindow, anExceptionThatEscapesAHandlerIsToldInTheConsoleAndTheEditorGoesOn)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    Ogre::SceneNode* root = engine.getSceneManager()->getRootSceneNode();
    // A baseline for the end of the test: none of the failures may add nodes to the scene or
    // remove them.
    const unsigned short objects = root->numChildren();

    // A queued command that throws: the next one of the same turn still runs.
    bool nextRan = false;
    editor.window->addDeferredAction([] { throw std::runtime_error("No space left on device"); });
    // Captures a local by reference, which holds because the queue is run by the turns below,
    // while the variable still exists.
    editor.window->addDeferredAction([&nextRan] { nextRan = true; });
    editor.turns(2);
    EXPECT_TRUE(nextRan);
    EXPECT_EQ(errorLinesWith("A command failed: No space left on device. The editor goes on."), 1);

    // An OGRE error says its description, not OGRE's whole report.
    editor.window->addDeferredAction(
        [] { OGRE_EXCEPT(Ogre::Exception::ERR_FILE_NOT_FOUND, "Stone.material is gone", "test"); });
    editor.turns(2);
    // The text has to match in full, so OGRE's error number, source and file name must not appear
    // in it.
    EXPECT_EQ(errorLinesWith("A command failed: Stone.material is gone. The editor goes on."), 1);

    // A window that throws while it draws: named, its stacks closed, and the frames after it are sound.
    engine.editorGuiCallback = &drawInterfaceThenFail;
    // Exactly one frame runs with the failing callback; a second one would fail again and could
    // add a second message.
    editor.turns(1);
    engine.editorGuiCallback = &MainWindow::updateEditorUI;
    EXPECT_EQ(errorLinesWith("The Probe window failed: the probe's file is gone. The editor goes on."), 1);
    editor.turns(3);
    // Between frames no window may be left open. A window or style variable remaining from the
    // failed frame would carry over into those that follow.
    EXPECT_EQ(ImGui::GetCurrentContext()->CurrentWindowStack.Size, 0);
    EXPECT_EQ(ImGui::GetStyle().Alpha, 1.0f);
    EXPECT_NE(findWindow("Assets"), nullptr);
    EXPECT_TRUE(findWindow("Assets")->Active) << "the editor's windows draw again";

    // The failures touched neither the scene nor its modified flag, so the user is not asked to
    // save a change never made.
    EXPECT_EQ(root->numChildren(), objects);
    EXPECT_FALSE(editor.window->sceneModified);
    EXPECT_TRUE(editor.messageBoxes.empty());
}

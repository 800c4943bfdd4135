/*
 * Draws the scene view as an ImGui window: the rendered texture as an image, with a toolbar over
 * its top edge. In a frame, `update` measures the image, reports a new size, draws it, takes
 * dropped assets, draws the toolbar and then hands the rectangle to the selection manager, so
 * later steps rely on the measurements of earlier ones. Toolbar edits go straight to the editor
 * camera or the global fly speeds, and speed and far clip edits are saved at once. The editor
 * camera, main window and selection manager must exist before the window draws.
 */
#include "Editor/Shell/SceneViewWindow.h"

#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorIcons.h"
#include "Editor/Shell/EditorSettings.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/Redraw.h"
#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/AssetPaths.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Terrain/VegetationManager.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

SceneViewWindow* sceneViewWindow = nullptr;

namespace
{
// Stream defaults give six significant digits and no trailing zeros: 0.5 stays "0.5" and 1234567
// becomes "1.23457e+06". The results go into console messages, not into the fields.
std::string formatNumber(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string formatVector(const Ogre::Vector3& value)
{
    return "(" + formatNumber(value.x) + ", " + formatNumber(value.y) + ", " + formatNumber(value.z) + ")";
}

void delayedTooltip(const char* text)
{
    // Both tests concern the item submitted last, so the call must follow its button directly.
    if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer > Redraw::TOOLTIP_DELAY)
    {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35.0f);
        ImGui::TextUnformatted(text);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
}

// A toolbar toggle: the icon in white when on, grey when off; a missing icon leaves an empty button.
bool toggleButton(const char* id, const Ogre::TexturePtr& icon, bool on, const char* tooltip)
{
    const ImVec4 tint = on ? ImVec4(1, 1, 1, 1) : ImVec4(0.5f, 0.5f, 0.5f, 1.0f);
    // Toggles without an icon share the label "##empty"; the pushed id keeps ImGui from taking
    // them for the same button.
    ImGui::PushID(id);
    const bool pressed = icon ? ImGui::ImageButton(EditorIcons::textureId(icon), ImVec2(16, 16), ImVec2(0, 0),
                                                   ImVec2(1, 1), -1, ImVec4(0, 0, 0, 0), tint)
                              : ImGui::Button("##empty", ImVec2(22, 22));
    ImGui::PopID();
    delayedTooltip(tooltip);
    return pressed;
}
}

void SceneViewWindow::init()
{
    cameraIcon = EditorIcons::load("Icons/Toolbar/camera.png");
    gridIcon = EditorIcons::load("Icons/Toolbar/grid.png");
    navMeshIcon = EditorIcons::load("Icons/Toolbar/navmesh.png");
    shadowsIcon = EditorIcons::load("Icons/Toolbar/shadows.png");
    // Writes the far clip distance to the editor camera, so the camera must exist before `init`
    // runs.
    loadCameraSettings();
}

void SceneViewWindow::releaseIcons()
{
    // Gives up this window's references. A toolbar drawn afterwards still works, with empty
    // buttons in place of the icons.
    for (Ogre::TexturePtr* icon : {&cameraIcon, &gridIcon, &navMeshIcon, &shadowsIcon})
        icon->reset();
}

void SceneViewWindow::loadCameraSettings()
{
    EditorSettings settings;
    settings.load(settingsPath + "Editor.settings");
    speed1 = settings.cameraSpeed1;
    speed2 = settings.cameraSpeed2;
    speed3 = settings.cameraSpeed3;
    speedIndex = settings.cameraSpeedIndex;
    editorCamera->setFarClipDistance(settings.farClipDistance);
    // An index outside 0 to 2 selects no preset and leaves the normal speed as it was. The other
    // two speeds are derived after this, so a preset of 1.5 gives a fast speed of 3.
    if (speedIndex >= 0 && speedIndex <= 2)
        cameraNormalSpeed = presetSpeed(speedIndex);
    cameraFastSpeed = 2.0f * cameraNormalSpeed;
    cameraSpeed = cameraNormalSpeed;
}

void SceneViewWindow::saveCameraSettings()
{
    EditorSettings settings;
    // The file is loaded first so that settings this window does not hold are written back with
    // their stored values.
    settings.load(settingsPath + "Editor.settings");
    settings.cameraSpeed1 = speed1;
    settings.cameraSpeed2 = speed2;
    settings.cameraSpeed3 = speed3;
    settings.cameraSpeedIndex = speedIndex;
    settings.farClipDistance = editorCamera->getFarClipDistance();
    settings.save(settingsPath + "Editor.settings");
}

// Returns a reference so that the toolbar can store an edited speed in the preset. An index other
// than 1 or 2 falls to the first preset, so code that writes through it checks the range
// beforehand.
float& SceneViewWindow::presetSpeed(int index)
{
    return index == 1 ? speed2 : index == 2 ? speed3 : speed1;
}

void SceneViewWindow::choosePreset(int index)
{
    speedIndex = index;
    cameraNormalSpeed = presetSpeed(index);
    cameraFastSpeed = 2.0f * cameraNormalSpeed;
    cameraSpeed = cameraNormalSpeed;
    saveCameraSettings();
}

bool SceneViewWindow::isImageShown() const
{
    // `update` stamps the frame in which it drew the image. A closed or collapsed window keeps an
    // old stamp, and so does a new frame until `update` has run, so the answer is then false.
    return imageFrame == ImGui::GetFrameCount() && imageWidth > 0.0f && imageHeight > 0.0f;
}

void SceneViewWindow::update()
{
    // Cleared before the early return, so a hidden window does not keep the hover of its last
    // drawn frame.
    imageHovered = false;
    if (!visible)
        return;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const bool shown = ImGui::Begin("Scene", &visible, ImGuiWindowFlags_NoCollapse);
    // `Begin` has taken the padding by now; popping it here keeps the zero padding away from
    // tooltips and other windows opened inside.
    ImGui::PopStyleVar();
    if (shown)
    {
        if (ImGui::IsMouseDown(ImGuiMouseButton_Right))
        {
            ImGui::SetWindowFocus();
            // An active text field would otherwise go on taking the keys that fly the camera
            // during a right drag.
            ImGui::ClearActiveID();
        }
        // The image starts where the window's content starts, below its real title bar.
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        const ImVec2 available = ImGui::GetContentRegionAvail();
        imageX = origin.x;
        imageY = origin.y;
        // A window smaller than its decorations can leave a negative space, which is no valid
        // image size.
        imageWidth = std::max(available.x, 0.0f);
        imageHeight = std::max(available.y, 0.0f);
        // The new size is already in the members when the main window is told, so it can read them
        // during the call.
        if (imageWidth != lastImageWidth || imageHeight != lastImageHeight)
            mainWindow->onSceneViewResized();
        lastImageWidth = imageWidth;
        lastImageHeight = imageHeight;

        // Without a texture, an empty item of the same size stands in, so the hover test and the
        // drop target below still have an item to refer to.
        if (sceneViewTexture)
            ImGui::Image(EditorIcons::textureId(sceneViewTexture), ImVec2(imageWidth, imageHeight));
        else
            ImGui::Dummy(ImVec2(imageWidth, imageHeight));
        imageHovered = ImGui::IsItemHovered();
        if (ImGui::BeginDragDropTarget())
        {
            // ImGui hands over the payload in the frame in which the mouse button is released, so
            // one drag drops its asset once.
            const std::optional<TreeView::DragPayload> row =
                TreeView::readDragPayload(ImGui::AcceptDragDropPayload("DND_TreeView"));
            // Only the assets tree's rows are files; a hierarchy row's path is no asset path.
            if (row && row->treeName == "Assets")
            {
                // Turned from screen to image coordinates: a mouse at (500, 300) over an image
                // starting at (200, 80) drops at (300, 220).
                const ImVec2 mouse = ImGui::GetMousePos();
                dropAsset(row->path, mouse.x - imageX, mouse.y - imageY);
            }
            ImGui::EndDragDropTarget();
        }
        imageFrame = ImGui::GetFrameCount();

        // Back to the image's corner, so the toolbar lies over the image instead of below it.
        ImGui::SetCursorScreenPos(origin);
        updateToolbar();

        selectionManager->sceneImageHovered = imageHovered;
        selectionManager->gizmoRect = {imageX, imageY, imageWidth, imageHeight};
        // Leaves out the strip under the toolbar: with a toolbar 30 high, an image 600 high keeps
        // 570 for the gizmo's clip rectangle.
        selectionManager->gizmoClipRect = {imageX, imageY + getToolbarHeight(), imageWidth,
                                           imageHeight - getToolbarHeight()};
        selectionManager->update();
    }
    ImGui::End();
}

// Turns a dropped file into scene content, chosen by its extension; other extensions do nothing.
// The position is relative to the image's corner, in the same units as its width and height, which
// the ray under the mouse needs.
void SceneViewWindow::dropAsset(const std::string& path, float x, float y)
{
    const std::string extension = FileSystemHelpers::getExtension(path);
    if (extension.empty())
        return;
    // A drop names a path as the assets tree gave it; only a file inside the assets folder is an asset.
    const std::string fullPath = resolveAssetPath(path, assetsPath);
    if (fullPath.empty())
    {
        consoleWindow->log("The dropped path \"" + path + "\" is not inside the assets folder", ConsoleWindow::Error);
        return;
    }
    // Ends quietly for a file that cannot be opened, such as one deleted while the tree still
    // listed it.
    if (!std::ifstream(fullPath).is_open())
        return;
    Ogre::SceneManager* scene = engine.sceneManager;
    // Taken before the asset arrives, which would otherwise stand in its own ray.
    const Ogre::Vector3 point = SceneObjectCreator::getPointUnderMouse(scene, x, y, imageWidth, imageHeight);
    // A model or prefab is selected after the frame, as the menu's creations are.
    auto selectLater = [](const std::string& name) {
        // The action keeps the name rather than the node pointer and looks it up when it runs,
        // since the node may be gone by then.
        mainWindow->addDeferredAction([name] {
            if (engine.sceneManager->hasSceneNode(name))
                mainWindow->addCreatedObject(engine.sceneManager->getSceneNode(name));
        });
    };
    if (extension == "prefab")
    {
        SceneSerializer serializer;
        Ogre::SceneNode* root = serializer.LoadPrefab(scene, fullPath, false);
        if (!root)
            return;
        // The root is shown under the file's name: "Props/Crate.prefab" gives the alias "Crate".
        asGameObject(root)->setAlias(
            FileSystemHelpers::getFileNameWithoutExtension(FileSystemHelpers::getFileName(path)));
        mainWindow->registerNodeTree(root, true, true);
        // `LoadPrefab` is given no position, unlike the creators for meshes and models, so the
        // root is moved to the drop point here.
        root->setPosition(point);
        selectLater(root->getName());
    }
    else if (extension == "mesh")
    {
        Ogre::SceneNode* node = SceneObjectCreator::createMeshEntity(scene, path, point);
        if (!node)
        {
            consoleWindow->log("The mesh " + path + " cannot be loaded", ConsoleWindow::Error);
            return;
        }
        mainWindow->registerNodeTree(node, true, true);
        mainWindow->addCreatedObject(node);
    }
    else if (extension == "fbx")
    {
        Ogre::SceneNode* root = SceneObjectCreator::createModel(scene, path, point);
        if (!root)
        {
            consoleWindow->log("The model " + path + " cannot be loaded", ConsoleWindow::Error);
            return;
        }
        mainWindow->registerNodeTree(root, true, true);
        selectLater(root->getName());
    }
    else if (extension == "terrain" && engine.vegetationManager)
    {
        // An OGRE exception that left this function would skip the `EndDragDropTarget` and `End`
        // calls still due in `update`; caught here, it becomes a console line.
        try
        {
            if (!engine.vegetationManager->loadTerrain(0, 0, fullPath).empty())
                mainWindow->sceneModified = true;
        }
        catch (const Ogre::Exception& error)
        {
            consoleWindow->log("The terrain " + path + " cannot be loaded: " + error.getDescription(),
                               ConsoleWindow::Error);
        }
    }
}

// Callers ask this after a field reports an edit and apply the value only on true. A refused value
// is dropped, and the field's variable is read from the camera or speed again in the next frame.
bool SceneViewWindow::acceptField(bool valid, const char* what, const std::string& value, const std::string& rule)
{
    if (valid)
    {
        lastRefusal.clear();
        return true;
    }
    // Every keystroke that keeps the field's text a refused number reports again; one line tells it.
    const std::string line =
        "Scene toolbar: the " + std::string(what) + " " + value + " is refused: it must be " + rule;
    if (line != lastRefusal)
        consoleWindow->log(line, ConsoleWindow::Error);
    lastRefusal = line;
    return false;
}

void SceneViewWindow::updateToolbar()
{
    // A new edit of a field tells its refusals anew.
    if (ImGui::GetActiveID() == 0)
        lastRefusal.clear();
    ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_ChildBg];
    background.w = 0.8f;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, background);
    // A child window has its own cursor, so the fixed positions below count from the toolbar's
    // corner. `EndChild` is due even when this returns false.
    const bool shown = ImGui::BeginChild("SceneToolbar", ImVec2(imageWidth, getToolbarHeight()), false,
                                         ImGuiWindowFlags_NoScrollbar);
    ImGui::PopStyleColor();
    if (shown)
    {
        Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
        // Read anew in each drawn frame, so the fields follow the flying camera; the edits below
        // change these copies until they are accepted.
        Ogre::Vector3 position = cameraNode->_getDerivedPosition();
        float farClip = editorCamera->getFarClipDistance();

        ImGui::SetCursorPos(ImVec2(3, 6));
        if (cameraIcon)
            ImGui::Image(EditorIcons::textureId(cameraIcon), ImVec2(16, 16));
        else
            ImGui::Dummy(ImVec2(16, 16));

        static const char* const labels[] = {"1", "2", "3"};
        static const char* const tooltips[] = {"Camera Speed 1", "Camera Speed 2", "Camera Speed 3"};
        for (int index = 0; index < 3; ++index)
        {
            ImGui::SameLine();
            // Puts the buttons level with the icon: 22 high from 3 and 16 high from 6 both have
            // their middle at 14.
            ImGui::SetCursorPosY(3);
            ImGui::PushStyleVar(ImGuiStyleVar_Alpha, index == speedIndex ? 1.0f : 0.5f);
            const bool pressed = ImGui::Button(labels[index], ImVec2(22, 22));
            ImGui::PopStyleVar();
            delayedTooltip(tooltips[index]);
            if (pressed)
                choosePreset(index);
        }

        ImGui::SameLine();
        ImGui::SetNextItemWidth(128);
        // A copy, so a refused number does not reach the global speed.
        float speed = cameraNormalSpeed;
        if (ImGui::InputFloat("##CameraSpeed", &speed, 0.25f, 0.5f, "%.3f") &&
            acceptField(std::isfinite(speed), "camera speed", formatNumber(speed), "a number"))
        {
            // The finite test has to come first, because `std::max` would let a NaN in its first
            // argument through. A finite speed that is too low is raised to the minimum without a
            // message.
            speed = std::max(speed, EditorSettings::MIN_CAMERA_SPEED);
            cameraNormalSpeed = speed;
            cameraFastSpeed = 2.0f * speed;
            cameraSpeed = speed;
            // The edit overwrites the chosen preset, so choosing it again later brings this speed
            // back.
            if (speedIndex >= 0 && speedIndex <= 2)
                presetSpeed(speedIndex) = speed;
            saveCameraSettings();
        }

        const char* const axisLabels[] = {"X: ", "Y: ", "Z: "};
        const char* const axisIds[] = {"##CameraPositionX", "##CameraPositionY", "##CameraPositionZ"};
        bool moved = false;
        for (int axis = 0; axis < 3; ++axis)
        {
            ImGui::SameLine();
            if (axis == 0)
            {
                ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
                ImGui::SameLine();
            }
            ImGui::TextUnformatted(axisLabels[axis]);
            ImGui::SameLine(0, 0);
            ImGui::SetNextItemWidth(64);
            // `|=` calls `InputFloat` for the remaining axes even after one reported an edit; a
            // short-circuiting `||` would leave their fields undrawn in that frame.
            moved |= ImGui::InputFloat(axisIds[axis], &position[axis], 0.0f, 0.0f, "%.3f");
        }
        // Checked once for the whole vector, so one bad coordinate keeps the camera where it is.
        if (moved && acceptField(EditorSettings::isValidCameraPosition(position.x, position.y, position.z),
                                 "camera position", formatVector(position), "finite"))
            cameraNode->setPosition(position);

        ImGui::SameLine();
        ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
        ImGui::SameLine();
        ImGui::TextUnformatted("FCP: ");
        ImGui::SameLine(0, 0);
        ImGui::SetNextItemWidth(64);
        if (ImGui::InputFloat("##CameraFarClipPlane", &farClip, 0.0f, 0.0f, "%.3f") &&
            acceptField(EditorSettings::isValidFarClip(farClip), "far clip distance", formatNumber(farClip),
                        "a number above the near clip of " + formatNumber(EditorSettings::NEAR_CLIP_DISTANCE)))
        {
            editorCamera->setFarClipDistance(farClip);
            saveCameraSettings();
        }

        ImGui::SameLine();
        ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
        ImGui::SameLine();
        if (toggleButton("grid", gridIcon, mainWindow->showGrid, "Toggle grid"))
            mainWindow->toggleGrid();
        ImGui::SameLine();
        // The button is lit only while the navigation mesh's node exists as well, so the option
        // alone does not make it look active.
        const bool hasNavMesh = engine.sceneManager->hasSceneNode("NavigationMesh_node_gizmo");
        if (toggleButton("navmesh", navMeshIcon, hasNavMesh && mainWindow->showNavMesh, "Toggle NavMesh"))
            mainWindow->toggleNavMesh();
        ImGui::SameLine();
        if (toggleButton("shadows", shadowsIcon, mainWindow->shadows, "Toggle shadows"))
            mainWindow->toggleShadows();
    }
    ImGui::EndChild();
}

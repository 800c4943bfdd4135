/*
 * Draws the Lighting window and runs its two long actions. In each frame update() lays out rows
 * whose widgets write both the window's own fields and the engine's, while the two buttons only
 * queue bakeLighting() and clearBakedData() with the main window. A bake checks that the scene's
 * folder can be written, bakes every collected entity into a staging folder, packs the region
 * atlases there and then renames the staging folder into place. Baking and clearing both drop
 * loaded textures through forgetLightmapTextures(), which finds its nodes with the same
 * collectLightmapNodes() that the bake uses.
 */
#include "Editor/AssetEditors/LightingWindow.h"

#include "Editor/Assets/AssetsWindow.h"

#include "Editor/AssetEditors/LightmapBaker.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Project/ProgressDialog.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/Services/Engine.h"
#include "Engine/Services/StaticBatcher.h"

#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreTextureManager.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

LightingWindow* lightingWindow = nullptr;

namespace
{
const float SKY_BOX_DISTANCE = 1300.0f;     // world units, as scenes restore it
const float NO_SKY_BOX_DISTANCE = 5000.0f;  // OGRE's default
const int MESSAGE_TYPE_BAKE_DONE = 4;
const float SKY_BOX_BUTTON_WIDTH = 110.0f; // pixels

void logLine(const std::string& text, ConsoleWindow::LogMessageType type)
{
    // Without a console window the message is simply dropped.
    if (consoleWindow)
        consoleWindow->log(text, type);
}

// One two-column row of its own: the label, then the widget across the second column.
template <typename Widget>
void row(const char* columnsId, const char* label, Widget widget)
{
    // ImGui keeps the state of a column set under its id, so each row passes an id of its own.
    ImGui::BeginColumns(columnsId, 2, ImGuiOldColumnFlags_NoBorder | ImGuiOldColumnFlags_NoResize);
    ImGui::TextUnformatted(label);
    ImGui::NextColumn();
    widget();
    ImGui::EndColumns();
}

// A combo of sizes; the chosen entry goes into both `value` and `engineValue`.
void sizeCombo(const char* id, const std::vector<int>& sizes, int& value, int& engineValue)
{
    // A width of -1 stretches the combo to the right edge of its column; the pop at the end keeps
    // that from reaching later widgets.
    ImGui::PushItemWidth(-1);
    // The preview shows `value` even when it is not one of `sizes`; no entry is then marked as
    // selected. EndCombo() may only be called when BeginCombo() returned true.
    if (ImGui::BeginCombo(id, std::to_string(value).c_str()))
    {
        for (int size : sizes)
        {
            const bool selected = size == value;
            if (ImGui::Selectable(std::to_string(size).c_str(), selected))
                value = engineValue = size;
            if (selected)
                ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    ImGui::PopItemWidth();
}

// The entity's own lightmap size when it asks for one, else the engine's default.
int lightmapSize(const Ogre::Entity* entity)
{
    // Both settings are optional user values on the entity. Each is tested for presence and type
    // before the cast, because any_cast throws on a type that does not match. The size itself is
    // not checked here: LightmapBaker::bake() refuses one that is not a power of two within its
    // limits.
    const Ogre::UserObjectBindings& bindings = entity->getUserObjectBindings();
    const Ogre::Any& useCustom = bindings.getUserAny("useCustomLightmapSize");
    const Ogre::Any& custom = bindings.getUserAny("customLightmapSize");
    if (useCustom.has_value() && useCustom.type() == typeid(bool) && Ogre::any_cast<bool>(useCustom) &&
        custom.has_value() && custom.type() == typeid(int))
        return Ogre::any_cast<int>(custom);
    return engine.defaultLightmapSize;
}

bool isLightmapBaked(Ogre::SceneNode* node)
{
    const GameObject* object = asGameObject(node);
    // Only the first attached object decides. bakeLighting() and forgetLightmapTextures() later
    // cast that same object to an Entity without testing again, so the type test below must stay.
    if (!object || !object->lightmapStatic || node->numAttachedObjects() == 0)
        return false;
    const Ogre::MovableObject* first = node->getAttachedObject(0);
    return first->getMovableType() == "Entity" && first->getQueryFlags() == 2;
}

// Beside "Lightmaps/" in the scene's folder: where a bake writes, and where the earlier lightmaps wait while the
// new ones take their place. Hidden, so that the Assets window does not list them.
const char* const STAGING_FOLDER = ".Lightmaps-baking/";
const char* const PREVIOUS_FOLDER = ".Lightmaps-previous/";

// True when a file can be made in the folder; the probe is removed again.
bool canWriteInto(const std::string& folder)
{
    const std::string probe = folder + ".lightmap-probe";
    bool written = false;
    {
        // The inner block closes the stream before the probe is removed, since some systems refuse
        // to delete an open file. If the file cannot be opened, the insertion fails and `written`
        // is false.
        std::ofstream file(probe, std::ios::binary | std::ios::trunc);
        written = static_cast<bool>(file << "probe");
    }
    std::remove(probe.c_str());
    return written;
}
}

LightingWindow::LightingWindow() : progressDialog(new ProgressDialog())
{
    progressDialog->setTitle("Baking lightmaps");
}

// Defined here and not in the header, because the unique_ptr needs the complete ProgressDialog
// type to delete it and the header only declares that class.
LightingWindow::~LightingWindow() = default;

// The widgets show the window's own fields and pass a change on to the engine; nothing is read
// back. Code that changes the engine's settings elsewhere has to set these fields too, or the
// window goes on showing the old values.
void LightingWindow::update()
{
    if (!visible)
        return;
    if (ImGui::Begin("Lighting", &visible, ImGuiWindowFlags_NoCollapse))
    {
        drawSkyboxRow();
        row("lightingWindowColumns2", "Ambient light color", [&] {
            ImGui::PushItemWidth(-1);
            if (ImGui::ColorEdit4("##ambient_light_color", ambientColor) && engine.sceneManager)
                engine.sceneManager->setAmbientLight(
                    Ogre::ColourValue(ambientColor[0], ambientColor[1], ambientColor[2], ambientColor[3]));
            ImGui::PopItemWidth();
        });
        row("lightingWindowColumns3", "Default lightmap size", [&] {
            sizeCombo("##default_lightmap_size", defaultSizes, defaultLightmapSize, engine.defaultLightmapSize);
        });
        row("lightingWindowColumns4", "Region lightmap size", [&] {
            sizeCombo("##region_lightmap_size", regionSizes, regionLightmapSize, engine.regionLightmapSize);
        });
        row("lightingWindowColumns5", "Lightmap blur radius", [&] {
            ImGui::PushItemWidth(-1);
            // Steps of zero leave out the plus and minus buttons. The radius is not limited here:
            // LightmapBaker::save() caps it, and takes zero or less as no blur.
            if (ImGui::InputFloat("##lightmap_blur_radius", &lightmapBlurRadius, 0.0f, 0.0f, "%.3f"))
                engine.lightmapBlurRadius = lightmapBlurRadius;
            ImGui::PopItemWidth();
        });
        // The queued lambda holds a bare `this`, so the window has to live until the main window
        // has run it.
        if (ImGui::Button("Clear baked data") && mainWindow)
            mainWindow->addDeferredAction([this] { clearBakedData(); });
        ImGui::SameLine();
        if (ImGui::Button("Bake lighting") && mainWindow)
            mainWindow->addDeferredAction([this] { bakeLighting(); });
    }
    // ImGui wants End() after every Begin(), also when Begin() returned false for a collapsed or
    // clipped window, so it stands outside the block.
    ImGui::End();
    progressDialog->update();
}

void LightingWindow::drawSkyboxRow()
{
    row("lightingWindowColumns1", "Skybox material", [&] {
        const std::string shown =
            skyboxMaterial == "None" ? skyboxMaterial : FileSystemHelpers::getFileNameWithoutExtension(skyboxMaterial);
        // 110 pixels, less where the docked panel is too narrow for "Clear" beside it.
        const ImGuiStyle& style = ImGui::GetStyle();
        // The room that "Clear" needs: its text, the frame padding on both sides and the gap
        // between the two buttons.
        const float clearWidth = ImGui::CalcTextSize("Clear").x + style.FramePadding.x * 2 + style.ItemSpacing.x;
        // With 150 pixels available and 50 needed for "Clear" the button gets 100; with 60
        // available only 10 would be left, so the lower limit of 24 applies.
        const float width = std::max(24.0f, std::min(SKY_BOX_BUTTON_WIDTH, ImGui::GetContentRegionAvail().x - clearWidth));
        if (ImGui::Button((shown + "##skybox_material").c_str(), ImVec2(width, 0)) && assetsWindow &&
            skyboxMaterial != "None")
            assetsWindow->focusOnFile(skyboxMaterial);
        // Has to follow the material button directly: ImGui makes the last submitted item the drop
        // target, so a widget in between would receive the drop instead.
        dropSkyboxMaterial();
        ImGui::SameLine();
        if (ImGui::Button("Clear##skybox_material_clear") && engine.sceneManager)
        {
            engine.sceneManager->setSkyBox(false, "", NO_SKY_BOX_DISTANCE, true, Ogre::Quaternion::IDENTITY,
                                           Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
            // "None" is the marker the button tests above, so it must be set together with
            // switching the sky box off.
            skyboxMaterial = "None";
        }
    });
}

void LightingWindow::dropSkyboxMaterial()
{
    // EndDragDropTarget() may only follow a successful begin, hence the early return here and the
    // single exit below.
    if (!ImGui::BeginDragDropTarget())
        return;
    const std::optional<TreeView::DragPayload> payload =
        TreeView::readDragPayload(ImGui::AcceptDragDropPayload("DND_TreeView"));
    // Only a ".material" file dragged from the "Assets" tree is taken, and only when OGRE already
    // knows a material under that path in the "Assets" group. Any other drop changes nothing.
    if (payload && payload->treeName == "Assets" && FileSystemHelpers::getExtension(payload->path) == "material" &&
        engine.sceneManager && Ogre::MaterialManager::getSingleton().resourceExists(payload->path, "Assets"))
    {
        engine.sceneManager->setSkyBox(true, payload->path, SKY_BOX_DISTANCE, true, Ogre::Quaternion::IDENTITY,
                                       "Assets");
        skyboxMaterial = payload->path;
    }
    ImGui::EndDragDropTarget();
}

// bakeLighting() and clearBakedData() treat an empty result as "stop", so the reason is logged
// here once for both. The result ends in "Lightmaps/", which bakeLighting() cuts off again to get
// the scene's folder; a change of that ending must be made in both places.
std::string LightingWindow::lightmapFolder()
{
    const std::string assets = engine.getAssetsPath();
    // The scene's path has to begin with the assets path; compare() tests just that many leading
    // characters.
    if (openScenePath.empty() || assets.empty() || openScenePath.compare(0, assets.size(), assets) != 0)
    {
        logLine("Save the scene inside the assets folder first: its lightmaps go into a folder beside it",
                ConsoleWindow::Warning);
        return "";
    }
    const std::string relative = FileSystemHelpers::removeSubstring(openScenePath, assets);
    return assets + FileSystemHelpers::getFilePath(relative) +
           FileSystemHelpers::getFileNameWithoutExtension(relative) + "/Lightmaps/";
}

// Tests the children of `node` but not `node` itself, which suits the scene's root. A node that is
// not baked is still entered, since nodes below it may be. Entries are appended, so the caller
// passes an empty vector for a fresh list.
void LightingWindow::collectLightmapNodes(Ogre::SceneNode* node, std::vector<Ogre::SceneNode*>& nodes)
{
    for (Ogre::Node* child : node->getChildren())
    {
        auto* sceneNode = static_cast<Ogre::SceneNode*>(child);
        if (Engine::isEditorObject(sceneNode))
            continue;
        if (isLightmapBaked(sceneNode))
            nodes.push_back(sceneNode);
        collectLightmapNodes(sceneNode, nodes);
    }
}

void LightingWindow::bakeLighting()
{
    Ogre::SceneManager* scene = engine.sceneManager;
    const std::string folder = lightmapFolder();
    // Up to here nothing has changed; every return before the staging step leaves the earlier
    // lightmaps in place.
    if (!scene || folder.empty())
        return;
    // The earlier lightmaps stay until it is sure that the new ones can be written.
    const std::string sceneFolder = folder.substr(0, folder.size() - std::string("Lightmaps/").size());
    // The scene may never have been baked, and the write probe needs the folder to exist.
    FileSystemHelpers::createDirectory(sceneFolder, true);
    if (!canWriteInto(sceneFolder))
    {
        logLine("The lightmaps cannot be written into " + sceneFolder + "; the earlier ones are kept",
                ConsoleWindow::Error);
        return;
    }
    // The new lightmaps go into a folder beside the earlier ones, which stay until the new ones are all written:
    // a bake that is stopped (killing the editor is the only way) leaves the earlier lightmaps whole.
    const std::string staging = sceneFolder + STAGING_FOLDER;
    const std::string previous = sceneFolder + PREVIOUS_FOLDER;
    // A bake killed between its two renames left the earlier lightmaps aside.
    if (!FileSystemHelpers::fileExists(folder) && FileSystemHelpers::fileExists(previous))
        FileSystemHelpers::renameFile(previous, folder);
    // Clears what a stopped bake left behind. This must come after the recovery above, because
    // until then the previous folder may hold the only whole set of lightmaps.
    FileSystemHelpers::deleteDirectory(staging);
    FileSystemHelpers::deleteDirectory(previous);
    // Done before baking, so that a sub-entity that gets no new lightmap this time does not keep
    // showing its old one.
    forgetLightmapTextures();
    std::vector<Ogre::SceneNode*> nodes;
    collectLightmapNodes(scene->getRootSceneNode(), nodes);
    FileSystemHelpers::createDirectory(staging, false);

    progressDialog->show();
    // One look at the scene for every entity: the workers shade against it and never touch OGRE.
    const std::shared_ptr<const LightmapBakeScene> snapshot = LightmapBakeScene::capture(scene);
    const int count = static_cast<int>(nodes.size());
    for (int z = 0; z < count; ++z)
    {
        // For z = 3 of 8 this gives 12.5 * 3 = 37.5, cut to 37. An empty list never enters the
        // loop, so there is no division by zero.
        const int percent = static_cast<int>(100.0 / count * z);
        progressDialog->setStatusText("Baking lightmaps... " + std::to_string(percent) + "%% (" + std::to_string(z) +
                                      "/" + std::to_string(count) + ")");
        progressDialog->setProgress(static_cast<float>(z) / static_cast<float>(count));
        auto* entity = static_cast<Ogre::Entity*>(nodes[z]->getAttachedObject(0));
        // The files go into the staging folder, but the textures are named after the final folder,
        // where the files will be after the renames. Each baker has finished its work in its
        // constructor, so it can be deleted at once; the list hands over ownership.
        for (LightmapBaker* baker : bakeEntityLightmaps(entity, staging, lightmapSize(entity), snapshot, folder))
            delete baker;
    }
    progressDialog->setStatusText("Packing atlases...");
    engine.restoreOriginalMaterials();
    // A packing error is only logged: the entities' own lightmaps are already written and still
    // take their place below.
    try
    {
        engine.updateRegionLightmaps(staging, true, false);
    }
    catch (const Ogre::Exception& error)
    {
        logLine("The region lightmaps cannot be packed: " + error.getDescription(), ConsoleWindow::Error);
    }
    // On a first bake there is no earlier folder and only the second rename runs. If the earlier
    // folder cannot be moved aside, the second rename is not tried, because its target is still
    // taken.
    const bool hadEarlier = FileSystemHelpers::fileExists(folder);
    if ((hadEarlier && FileSystemHelpers::renameFile(folder, previous) != 0) ||
        FileSystemHelpers::renameFile(staging, folder) != 0)
        logLine("The new lightmaps cannot take the place of the earlier ones; they are in " + staging,
                ConsoleWindow::Error);
    FileSystemHelpers::deleteDirectory(previous);
    if (engine.staticGeometry)
        engine.staticGeometry->reset();
    progressDialog->hide();
    logLine("Lightmaps baking done.\n", MESSAGE_TYPE_BAKE_DONE);
    refreshAllLightShadows();
}

void LightingWindow::clearBakedData()
{
    Ogre::SceneManager* scene = engine.sceneManager;
    const std::string folder = lightmapFolder();
    if (!scene || folder.empty())
        return;
    // Nothing is set aside here, so the lightmaps are gone until the next bake. Deleting files
    // does not unload textures, which is why the loaded ones are dropped separately.
    FileSystemHelpers::deleteDirectory(folder);
    forgetLightmapTextures();
}

void LightingWindow::forgetLightmapTextures()
{
    Ogre::SceneManager* scene = engine.sceneManager;
    if (!scene)
        return;
    std::vector<Ogre::SceneNode*> nodes;
    collectLightmapNodes(scene->getRootSceneNode(), nodes);
    Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
    for (Ogre::SceneNode* node : nodes)
    {
        auto* entity = static_cast<Ogre::Entity*>(node->getAttachedObject(0));
        for (size_t k = 0; k < entity->getNumSubEntities(); ++k)
        {
            Ogre::SubEntity* subEntity = entity->getSubEntity(k);
            // Held by its own shared pointer, so the texture is still there to be removed from the
            // manager after the sub-entity has let go of it.
            const Ogre::TexturePtr texture = SubEntityData::getLightmapTexture(subEntity);
            if (!texture)
                continue;
            SubEntityData::setLightmapTexture(subEntity, Ogre::TexturePtr());
            textures.remove(texture);
        }
    }
    refreshAllLightShadows();
}

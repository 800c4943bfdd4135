/*
 * Draws the "Terrain" panel with ImGui and turns its clicks, drops and typed values into calls on
 * the vegetation manager and the Ogre terrain. Each update() shows the create button or the tools,
 * then whichever entry editors are open, and carries out removals last, once the window is closed.
 * The tool, brush and selection live in globals, while the indices of the open editors are members
 * in which a negative value means closed. The editors work on a copy of an entry and write it back
 * through the manager, so a refused number vanishes with the copy. Texture entry n stands for
 * terrain layer n, and adding or removing a layer changes both sides together.
 */
#include "Editor/Terrain/TerrainEditorWindow.h"

#include "Editor/Inspector/ImGuiWidgets.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorIcons.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Assets/ResourceMap.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationChecks.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/PagedGeometry.h"

#include <OgreMaterialManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <Terrain/OgreTerrain.h>
#include <Terrain/OgreTerrainGroup.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <set>

TerrainEditorWindow* terrainEditorWindow = nullptr;

bool terrainEditMode = false;
// Holds the position of the clicked tool button, which is also what the comparisons with Paint,
// Grass, Settings and the others rely on.
int terrainTool = Raise;
float brushSize = 2.0f;
float brushStrength = 2.0f;
// The three selections are indices into the manager's lists. They are 0 even while a list is
// empty, so a reader has to check the list's size before using one.
int selectedTextureLayer = 0;
int selectedGrassType = 0;
int selectedDetailMeshType = 0;

namespace
{
const char* const DEFAULT_DIFFUSE = "Terrain/default_diffuse.jpg";
const char* const DEFAULT_NORMAL = "Terrain/default_normal.jpg";
// Indexed by tool value: button i shows icon i and sets terrainTool to i. Reordering the icons
// without the tool values would put the wrong picture on a tool.
const char* const TOOL_ICONS[7] = {
    "Icons/Terrain/terrain_raise.png",   "Icons/Terrain/terrain_lower.png",         "Icons/Terrain/terrain_smooth.png",
    "Icons/Terrain/terrain_paint.png",   "Icons/Terrain/terrain_detail_meshes.png", "Icons/Terrain/terrain_grass.png",
    "Icons/Terrain/terrain_settings.png"};
// Written without a dot, because entries are compared for equality with what
// FileSystemHelpers::getExtension returns.
const std::vector<std::string> IMAGE_EXTENSIONS = {"jpg", "png", "jpeg", "bmp", "psd", "tga",
                                                   "gif", "pic", "ppm", "pgm", "hdr", "dds"};

// Read from the engine on each call and not cached, so a replaced manager is picked up at once.
// Callers have to expect null.
VegetationManager* vegetation()
{
    return engine.vegetationManager;
}

// A non-null result also proves that vegetation() is non-null; addTextureLayer() relies on this
// and checks the terrain alone.
Ogre::Terrain* currentTerrain()
{
    return vegetation() ? vegetation()->getTerrain() : nullptr;
}

// A texture of the window; a file that cannot be loaded shows the fallback, said once per name.
Ogre::TexturePtr loadTexture(const std::string& name, const std::string& group, const char* fallback,
                             const char* fallbackGroup)
{
    // Outlives the call on purpose: the widgets ask for their textures every time they are drawn,
    // and without this memory one missing file would fill the console. The key includes the group,
    // so the same name in two groups is reported twice.
    static std::set<std::string> reported;
    Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
    try
    {
        return textures.load(name, group, Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f);
    }
    catch (const Ogre::Exception&)
    {
        if (reported.insert(group + "/" + name).second && consoleWindow)
            consoleWindow->log("The texture " + name + " cannot be loaded; the default texture stands in",
                               ConsoleWindow::Error);
    }
    // When the failed name was itself the fallback, a second attempt would fail the same way. The
    // null texture is handed back, as it is when no fallback was given.
    if (!fallback || name == fallback)
        return Ogre::TexturePtr();
    try
    {
        // The fallback may be missing too. Ogre reports that by throwing, and an exception leaving
        // here would break off the ImGui window halfway through being drawn.
        return textures.load(fallback, fallbackGroup, Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f);
    }
    catch (const Ogre::Exception&)
    {
        return Ogre::TexturePtr();
    }
}

Ogre::TexturePtr layerTexture(const std::string& path, const char* fallback)
{
    // An empty path means no texture has been picked yet, so the fallback is requested by its own
    // name and no error is logged for the empty one.
    return loadTexture(path.empty() ? fallback : path, "Assets", fallback, "Assets");
}

ImTextureID textureId(const Ogre::TexturePtr& texture)
{
    return EditorIcons::textureId(texture);
}

// The editor's "default" image where the editor has one, else the default terrain texture.
Ogre::TexturePtr noGrassTexture()
{
    // Asking first keeps an absent editor image from being reported as a load error, since its
    // absence is an accepted case here.
    if (Ogre::ResourceGroupManager::getSingleton().resourceExists("Editor", "default"))
        return loadTexture("default", "Editor", DEFAULT_DIFFUSE, "Assets");
    return loadTexture(DEFAULT_DIFFUSE, "Assets", nullptr, nullptr);
}

// The first texture of the grass kind's material, or the editor's "default".
Ogre::TexturePtr grassPreview(const GrassData& grass)
{
    // A grass kind just added has no material name, so the lookup is skipped for it. getByName
    // returns null for an unknown material, which the next condition catches.
    Ogre::MaterialPtr material =
        grass.material.empty() ? Ogre::MaterialPtr()
                               : Ogre::MaterialManager::getSingleton().getByName(grass.material, "Assets");
    // Each count is tested before element 0 is taken, from technique to pass to texture unit. A
    // material lacking any of them ends at noGrassTexture().
    if (material && material->getNumTechniques() > 0 && material->getTechnique(0)->getNumPasses() > 0)
    {
        Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
        if (pass->getNumTextureUnitStates() > 0 && !pass->getTextureUnitState(0)->getTextureName().empty())
            return loadTexture(pass->getTextureUnitState(0)->getTextureName(), "Assets", DEFAULT_DIFFUSE, "Assets");
    }
    return noGrassTexture();
}

// Leaves two colours on ImGui's style stack; the caller has to balance them with PopStyleColor(2).
void pushHighlight()
{
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.6f, 0.6f, 0.6f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.65f, 0.65f, 0.65f, 1.0f));
}

// The bordered list of one tool: `drawEntry` draws entry i's button and returns whether it was clicked; the
// context menu offers "Edit" and "Remove" while no editor of the list is open.
template <class DrawEntry>
void drawEntryGrid(const char* childId, int count, int& selected, int& editorIndex, int& removal,
                   const char* popupPrefix, DrawEntry drawEntry)
{
    // A fixed height of 180 makes a long list scroll instead of pushing the buttons below it away.
    // EndChild() has to be called whatever BeginChild() returns.
    ImGui::BeginChild(childId, ImVec2(0, 180), true);
    const int perRow = TerrainEditorWindow::buttonsPerRow(ImGui::GetWindowWidth());
    for (int i = 0; i < count; ++i)
    {
        // Remembered before the button is drawn, because a click changes `selected`. With entry 0
        // selected and entry 2 clicked, a fresh comparison after the click would pop two colours
        // that were never pushed for entry 2.
        const bool highlighted = i == selected;
        if (highlighted)
            pushHighlight();
        if (drawEntry(i))
            selected = i;
        // The popup attaches to the last item drawn, so drawEntry must end with its button and
        // nothing may come between. Because the menu needs a closed editor, a removal chosen here
        // cannot shift the entry that an open editor of the same list points at.
        if (editorIndex < 0 && ImGui::BeginPopupContextItem((std::string(popupPrefix) + std::to_string(i)).c_str()))
        {
            if (ImGui::Selectable("Edit"))
                editorIndex = i;
            // Merely noted: the loop still runs over `count` entries, and the caller removes the
            // entry once drawing is over.
            if (ImGui::Selectable("Remove"))
                removal = i;
            ImGui::EndPopup();
        }
        if (highlighted)
            ImGui::PopStyleColor(2);
        // Keeps the next button on this row unless the row is full. With four per row, entries 3
        // and 7 end theirs, as 4 % 4 and 8 % 4 are 0.
        if ((i + 1) % perRow != 0)
            ImGui::SameLine();
    }
    ImGui::EndChild();
}

// True only in a frame in which the value was edited, and by then `value` is already overwritten.
// Callers therefore pass a copy and check it before storing. The zero steps leave out the plus and
// minus buttons.
bool floatInput(const char* id, float& value)
{
    return ImGui::InputFloat(id, &value, 0.0f, 0.0f, "%.3f");
}

// A typed value the vegetation may not take stays out of it, said in the console.
void logRefusal(const std::string& line)
{
    if (consoleWindow)
        consoleWindow->log(line, ConsoleWindow::Error);
}

// Rebuilds the placed meshes and grass after the terrain's dimensions changed. The caller must
// have made sure that vegetation() is not null; the detail geometry may be absent.
void reloadPages()
{
    if (vegetation()->detailGeometry)
        vegetation()->detailGeometry->reloadGeometry();
    vegetation()->reloadGrass();
}
}

// Makes the widget drawn just before the call a drop target, so it has to follow that widget
// directly. Returns the dropped path in the frame the mouse is released over it, and an empty
// string in all other cases.
std::string acceptTerrainAssetDrop(const std::vector<std::string>& extensions)
{
    if (!ImGui::BeginDragDropTarget())
        return std::string();
    std::string accepted;
    // The payload is looked at before it is accepted, so a file of the wrong type is neither
    // highlighted as droppable nor taken.
    const ImGuiPayload* peek = ImGui::GetDragDropPayload();
    const std::optional<TreeView::DragPayload> dragged = TreeView::readDragPayload(peek);
    // Only rows of the asset tree name files; any other tree's rows are ignored.
    if (dragged && dragged->treeName == "Assets" &&
        std::find(extensions.begin(), extensions.end(), FileSystemHelpers::getExtension(dragged->name)) !=
            extensions.end())
    {
        // Stays null while the drag merely hovers, so the path is filled in on release.
        if (ImGui::AcceptDragDropPayload("DND_TreeView"))
            accepted = dragged->path;
    }
    // Belongs to a successful BeginDragDropTarget() and must run even if nothing was accepted; the
    // early return above is the one path without it.
    ImGui::EndDragDropTarget();
    return accepted;
}

TerrainEditorWindow::TerrainEditorWindow() = default;

// A width of 400 gives 380 / 74 = 5.1, so 5 buttons; a width of 50 gives 0, raised to 1.
// drawEntryGrid() divides by the result, so it must never be 0.
int TerrainEditorWindow::buttonsPerRow(float childWidth)
{
    // 64-pixel buttons with their padding and spacing; always at least one.
    return std::max(1, static_cast<int>((static_cast<double>(childWidth) - 20) / 74));
}

// Has to run before the first update(), which draws the icons loaded here and shows the slider
// values copied here.
void TerrainEditorWindow::init()
{
    for (int tool = 0; tool < 7; ++tool)
        toolIcons[tool] = textureId(EditorIcons::load(TOOL_ICONS[tool]));
    brushSizeValue = brushSize;
    brushStrengthValue = brushStrength;
}

void TerrainEditorWindow::update()
{
    if (!visible)
        return;
    // ImGui wants End() even when Begin() returns false for a collapsed window. The close box
    // clears `visible` through the pointer, so the next call returns at once.
    if (!ImGui::Begin("Terrain", &visible, ImGuiWindowFlags_NoCollapse))
    {
        ImGui::End();
        return;
    }
    VegetationManager* manager = vegetation();
    Ogre::Terrain* terrain = currentTerrain();
    // -1 means nothing to remove. The grids fill these in while drawing, and they are acted on
    // after the window has ended.
    int textureRemoval = -1, grassRemoval = -1, meshRemoval = -1;
    if (!terrain || !manager)
    {
        if (ImGui::Button("Create terrain") && mainWindow)
            mainWindow->createTerrain();
        ImGui::Separator();
        ImGui::Text("No terrain in scene");
    }
    else
    {
        // The state at the start of the frame decides both the push and the pop of the colours,
        // since the button between them flips terrainEditMode. The tools therefore appear or
        // vanish one frame after the click.
        const bool editing = terrainEditMode;
        if (editing)
        {
            ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.55f, 0.55f, 0.55f, 1.0f));
            ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.6f, 0.6f, 0.6f, 1.0f));
        }
        if (ImGui::Button("Edit terrain"))
            terrainEditMode = !terrainEditMode;
        if (editing)
            ImGui::PopStyleColor(2);
        ImGui::SameLine();
        // `terrain` was fetched before the button was drawn and must not be used once the terrain
        // is removed; this flag skips the tools for the rest of the frame.
        bool removed = false;
        if (ImGui::Button("Remove terrain"))
        {
            manager->removeTerrain();
            terrainEditMode = false;
            removed = true;
            if (mainWindow)
                mainWindow->sceneModified = true;
        }
        ImGui::Separator();
        if (editing && !removed)
        {
            ImGui::Text("Tools");
            // Taken before the loop, so a click midway cannot light up two icons in the same
            // frame.
            const int current = terrainTool;
            for (int tool = 0; tool < 7; ++tool)
            {
                if (tool > 0)
                    ImGui::SameLine();
                const ImVec4 tint = tool == current ? ImVec4(1, 1, 1, 1) : ImVec4(0.5f, 0.5f, 0.5f, 1.0f);
                // Buttons get explicit numbers, starting at a different thousand for each group,
                // because several entries may show the same texture and the picture alone would
                // not tell them apart.
                if (ImGui::ImageButtonWithID(toolIcons[tool], ImVec2(24, 24), 1000 + tool, ImVec2(0, 0),
                                             ImVec2(1, 1), -1, ImVec4(0, 0, 0, 0), tint))
                    terrainTool = tool;
            }
            ImGui::Separator();
            if (terrainTool != Settings)
            {
                ImGui::Text("Brush size");
                ImGui::SameLine();
                // The slider edits the member, and the global the brush is read from changes only
                // when the user moves it.
                if (ImGui::SliderFloat("##brush_size", &brushSizeValue, 0.0f, 20.0f, "%.4f"))
                    brushSize = brushSizeValue;
                ImGui::Text("Brush strength");
                ImGui::SameLine();
                if (ImGui::SliderFloat("##brush_strength", &brushStrengthValue, 0.0f, 20.0f, "%.4f"))
                    brushStrength = brushStrengthValue;
            }
            if (terrainTool == Paint)
            {
                // A copy, so the entries read by the lambda stay put while the grid is drawn.
                const std::vector<STextureData> layers = manager->textureData;
                drawEntryGrid("##PaintTexturesVS", static_cast<int>(layers.size()), selectedTextureLayer,
                              textureEditorIndex, textureRemoval, "##texturePopup",
                              [&](int i)
                              {
                                  const Ogre::TexturePtr texture =
                                      layerTexture(layers[static_cast<std::size_t>(i)].diffuseTexture, DEFAULT_DIFFUSE);
                                  return ImGui::ImageButtonWithID(textureId(texture), ImVec2(64, 64), 2000 + i);
                              });
                if (ImGui::Button("Add texture"))
                    addTextureLayer();
            }
            else if (terrainTool == DetailMeshes)
            {
                const std::vector<SDetailMeshDataBrush> kinds = manager->detailMeshData;
                drawEntryGrid("##PaintMeshesVS", static_cast<int>(kinds.size()), selectedDetailMeshType,
                              meshEditorIndex, meshRemoval, "##meshPopup",
                              [&](int i)
                              {
                                  // Shows the file name, or for instance "Mesh 3" for a kind
                                  // without one. ImGui hides what follows "##" but counts it in
                                  // the ID, so two kinds using the same file remain separate
                                  // buttons.
                                  std::string label =
                                      FileSystemHelpers::getFileNameWithoutExtension(kinds[static_cast<std::size_t>(i)].path);
                                  if (label.empty())
                                      label = "Mesh " + std::to_string(i);
                                  return ImGui::Button((label + "##mesh" + std::to_string(i)).c_str(), ImVec2(64, 64));
                              });
                if (ImGui::Button("Add mesh"))
                {
                    // Starts without a mesh; the user drops one on the button in
                    // updateMeshEditor().
                    SDetailMeshDataBrush kind;
                    kind.minScale = 1.0f;
                    kind.maxScale = 1.5f;
                    manager->addDetailMeshData(kind);
                }
            }
            else if (terrainTool == Grass)
            {
                const std::vector<GrassData> kinds = manager->grassData;
                drawEntryGrid("##PaintGrassVS", static_cast<int>(kinds.size()), selectedGrassType, grassEditorIndex,
                              grassRemoval, "##grassPopup",
                              [&](int i)
                              {
                                  return ImGui::ImageButtonWithID(textureId(grassPreview(kinds[static_cast<std::size_t>(i)])),
                                                                  ImVec2(64, 64), 3000 + i);
                              });
                if (ImGui::Button("Add grass"))
                {
                    // No material is set yet, so the grid shows the noGrassTexture() image until
                    // one is dropped in updateGrassEditor().
                    GrassData grass;
                    grass.minWidth = grass.minHeight = 1.0f;
                    grass.maxWidth = grass.maxHeight = 1.5f;
                    grass.animate = true;
                    grass.swayDistribution = grass.swayLength = grass.swaySpeed = grass.density = 1.0f;
                    manager->addGrassData(grass);
                }
            }
            else if (terrainTool == Settings)
            {
                ImGui::Text("Terrain size");
                // Ogre counts vertices per side, while the list offers cells, one fewer: a terrain
                // of 513 vertices is shown as 512.
                const int size = terrain->getSize() - 1;
                if (ImGui::BeginCombo("##terrain_size", std::to_string(size).c_str()))
                {
                    for (int choice : terrainSizes)
                    {
                        // Asked anew for each choice, because a click earlier in this loop changes
                        // the size. Choosing the present size does nothing, which spares a
                        // needless resize.
                        const bool current = choice == static_cast<int>(currentTerrain()->getSize()) - 1;
                        if (ImGui::Selectable(std::to_string(choice).c_str(), current) && !current)
                            setTerrainSize(choice);
                        if (choice == static_cast<int>(currentTerrain()->getSize()) - 1)
                            ImGui::SetItemDefaultFocus();
                    }
                    ImGui::EndCombo();
                }
                ImGui::Text("Terrain world size");
                float worldSize = terrain->getWorldSize();
                // Zero, negative, infinite and NaN values are dropped silently, and the field
                // shows the terrain's own size again.
                if (floatInput("##terrain_world_size", worldSize) && std::isfinite(worldSize) && worldSize > 0.0f)
                {
                    // The terrain takes the new size first, since the grass bounds and then the
                    // rebuilt pages have to follow it.
                    terrain->setWorldSize(worldSize);
                    manager->updateGrassBounds();
                    reloadPages();
                }
                ImGui::Text("Detail meshes draw distance");
                // Edited as a local copy, so the manager learns of a new distance through its
                // setter and not by its field changing underneath it.
                int detail = manager->detailDistance;
                if (ImGui::InputInt("##detail_meshes_draw_distance", &detail, 1, 100))
                    manager->setDetailDistance(detail);
                ImGui::Text("Grass draw distance");
                int grass = manager->grassDistance;
                if (ImGui::InputInt("##grass_draw_distance", &grass, 1, 100))
                    manager->setGrassDistance(grass);
            }
        }
    }
    // Outside the terrain branch on purpose: with the terrain gone, an open editor still has to
    // run once to notice that its entry no longer exists and close itself.
    if (textureEditorIndex >= 0)
        updateTextureEditor();
    if (grassEditorIndex >= 0)
        updateGrassEditor();
    if (meshEditorIndex >= 0)
        updateMeshEditor();
    ImGui::End();

    if (!manager)
        return;
    if (textureRemoval >= 0)
        removeTextureLayer(textureRemoval);
    if (grassRemoval >= 0 && static_cast<std::size_t>(grassRemoval) < manager->grassData.size())
    {
        // Keeps the selection on the same kind when an earlier one goes: selected 3 and removed 1
        // gives 2. Selected 0 and removed 0 stays 0, while removing a later kind changes nothing.
        if (selectedGrassType >= grassRemoval)
            selectedGrassType = std::max(selectedGrassType - 1, 0);
        manager->removeGrassData(grassRemoval);
    }
    if (meshRemoval >= 0 && static_cast<std::size_t>(meshRemoval) < manager->detailMeshData.size())
        manager->removeDetailMeshData(meshRemoval);
}

// Takes cells, whereas resizeTerrain() takes vertices, so 512 is passed on as 513. If the resize
// is refused, neither the pages nor the scene's modified mark are touched.
void TerrainEditorWindow::setTerrainSize(int cells)
{
    if (!vegetation() || !vegetation()->resizeTerrain(cells + 1))
        return;
    reloadPages();
    if (mainWindow)
        mainWindow->sceneModified = true;
}

void TerrainEditorWindow::removeTextureLayer(int layer)
{
    VegetationManager* manager = vegetation();
    if (!manager || layer < 0 || static_cast<std::size_t>(layer) >= manager->textureData.size())
        return;
    // The selection stays on the layer the user picked: a removal before it moves it down with the list, and
    // removing the selected layer selects the one before (or the first).
    if (selectedTextureLayer >= layer)
        selectedTextureLayer = std::max(selectedTextureLayer - 1, 0);
    Ogre::Terrain* terrain = currentTerrain();
    // The list can be longer than the terrain's layers, in which case just the entry is removed.
    // The test also makes the cast lossless, since the layer count itself fits in a uint8.
    if (terrain && layer < terrain->getLayerCount())
    {
        terrain->removeLayer(static_cast<Ogre::uint8>(layer));
        terrain->load(0, true);
    }
    manager->removeTextureData(layer);
    if (mainWindow)
        mainWindow->sceneModified = true;
}

void TerrainEditorWindow::addTextureLayer()
{
    Ogre::Terrain* terrain = currentTerrain();
    if (!terrain)
        return;
    // The order matters: diffuse is texture 0 of a layer and normal is texture 1, the same indices
    // updateTextureEditor() uses to replace them.
    const Ogre::StringVector names = {DEFAULT_DIFFUSE, DEFAULT_NORMAL};
    // A new terrain starts with one layer of no textures and no entry: the first entry takes it over, so that
    // entry n stays terrain layer n.
    const std::size_t entry = vegetation()->textureData.size();
    // With no entries and one terrain layer, 0 < 1 replaces layer 0. The next call has one entry
    // and one layer, so 1 < 1 fails and layer 1 is added.
    if (entry < terrain->getLayerCount())
        terrain->replaceLayer(static_cast<Ogre::uint8>(entry), true, 100.0f, &names);
    else
        terrain->addLayer(100.0f, &names);
    terrain->load(0, true);
    // Repeats the world size given to the terrain layer. No texture names are stored; for an empty
    // name layerTexture() shows the same default images the layer was given.
    STextureData layer;
    layer.worldSize = 100.0f;
    vegetation()->addTextureData(layer);
    if (mainWindow)
        mainWindow->sceneModified = true;
}

void TerrainEditorWindow::updateTextureEditor()
{
    VegetationManager* manager = vegetation();
    Ogre::Terrain* terrain = currentTerrain();
    // The null pointer leaves out the title bar's close box, so the editor ends through its Close
    // button or when its entry disappears.
    if (ImGui::Begin("Edit terrain texture", nullptr,
                     ImGuiWindowFlags_AlwaysAutoResize))
    {
        // The list may have emptied under the editor (terrain removed, another scene).
        if (!manager || static_cast<std::size_t>(textureEditorIndex) >= manager->textureData.size())
        {
            textureEditorIndex = -1;
        }
        else
        {
            // Every change goes into this copy and reaches the list through setTextureData(); the
            // terrain layer is updated alongside so that both show the same thing.
            STextureData entry = manager->textureData[static_cast<std::size_t>(textureEditorIndex)];
            const auto layerIndex = static_cast<Ogre::uint8>(textureEditorIndex);
            // An entry without a matching terrain layer can still be edited; just the calls on the
            // terrain are left out.
            const bool hasLayer = terrain && textureEditorIndex < terrain->getLayerCount();
            const Ogre::TexturePtr diffuse = layerTexture(entry.diffuseTexture, DEFAULT_DIFFUSE);
            const Ogre::TexturePtr normal = layerTexture(entry.normalTexture, DEFAULT_NORMAL);
            ImGui::ImageButtonWithID(textureId(diffuse), ImVec2(64, 64), 4000);
            // Applies to the diffuse button above it. The second call further down belongs to the
            // normal button, so neither may be moved away from its button.
            std::string dropped = acceptTerrainAssetDrop(IMAGE_EXTENSIONS);
            if (!dropped.empty())
            {
                if (hasLayer)
                    terrain->setLayerTextureName(layerIndex, 0, dropped);
                entry.diffuseTexture = dropped;
                entry.diffuseTextureGuid = ResourceMap::getGuidByPath(dropped);
                manager->setTextureData(textureEditorIndex, entry);
            }
            ImGui::SameLine();
            ImGui::ImageButtonWithID(textureId(normal), ImVec2(64, 64), 4001);
            dropped = acceptTerrainAssetDrop(IMAGE_EXTENSIONS);
            if (!dropped.empty())
            {
                if (hasLayer)
                    terrain->setLayerTextureName(layerIndex, 1, dropped);
                entry.normalTexture = dropped;
                entry.normalTextureGuid = ResourceMap::getGuidByPath(dropped);
                manager->setTextureData(textureEditorIndex, entry);
            }
            ImGui::Separator();
            ImGui::Text("World size");
            // The check runs only in a frame with an edit, so a bad value is logged per edit and
            // not per frame. Anything but 0 means a refusal, which then reaches neither the
            // terrain nor the list.
            if (floatInput("##texture_world_size", entry.worldSize) &&
                VegetationChecks::checkTextureLayer(entry, "the terrain texture " + std::to_string(textureEditorIndex),
                                                    logRefusal) == 0)
            {
                if (hasLayer)
                    terrain->setLayerWorldSize(layerIndex, entry.worldSize);
                manager->setTextureData(textureEditorIndex, entry);
            }
            if (ImGui::Button("Close"))
                textureEditorIndex = -1;
        }
    }
    ImGui::End();
}

void TerrainEditorWindow::updateMeshEditor()
{
    VegetationManager* manager = vegetation();
    if (ImGui::Begin("Edit detail mesh data", nullptr,
                     ImGuiWindowFlags_AlwaysAutoResize))
    {
        if (!manager || static_cast<std::size_t>(meshEditorIndex) >= manager->detailMeshData.size())
        {
            meshEditorIndex = -1;
        }
        else
        {
            SDetailMeshDataBrush entry = manager->detailMeshData[static_cast<std::size_t>(meshEditorIndex)];
            // The part after "##" gives the button a usable ID even when the path is empty and no
            // text is visible.
            ImGui::Button((FileSystemHelpers::getFileNameWithoutExtension(entry.path) + "##detail_mesh_drop").c_str(),
                          ImVec2(64, 64));
            const std::string dropped = acceptTerrainAssetDrop({"fbx", "prefab"});
            if (!dropped.empty())
            {
                entry.path = dropped;
                entry.guid = ResourceMap::getGuidByPath(dropped);
                manager->setDetailMeshData(meshEditorIndex, entry);
            }
            ImGui::Text("%s", entry.path.c_str());
            ImGui::Separator();
            // Names the entry in the lines that logRefusal() writes, so the user can tell which
            // kind was refused.
            const std::string owner = "the detail mesh kind " + std::to_string(meshEditorIndex);
            ImGui::Text("Min scale");
            // The whole kind is checked, not just the edited field, and it is stored only if
            // nothing in it is refused.
            if (floatInput("##mesh_min_scale", entry.minScale) &&
                VegetationChecks::checkDetailKind(entry, owner, logRefusal) == 0)
                manager->setDetailMeshData(meshEditorIndex, entry);
            ImGui::Text("Max scale");
            if (floatInput("##mesh_max_scale", entry.maxScale) &&
                VegetationChecks::checkDetailKind(entry, owner, logRefusal) == 0)
                manager->setDetailMeshData(meshEditorIndex, entry);
            if (ImGui::Button("Close"))
                meshEditorIndex = -1;
        }
    }
    ImGui::End();
}

void TerrainEditorWindow::updateGrassEditor()
{
    VegetationManager* manager = vegetation();
    if (ImGui::Begin("Edit grass data", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        if (!manager || static_cast<std::size_t>(grassEditorIndex) >= manager->grassData.size())
        {
            grassEditorIndex = -1;
        }
        else
        {
            // Unlike the other two editors, this one gathers all changes of the frame in the copy
            // and checks and stores them once at the end.
            GrassData entry = manager->grassData[static_cast<std::size_t>(grassEditorIndex)];
            bool changed = false;
            ImGui::ImageButtonWithID(textureId(grassPreview(entry)), ImVec2(64, 64), 5000);
            const std::string dropped = acceptTerrainAssetDrop({"material"});
            if (!dropped.empty())
            {
                // The dropped path doubles as the material's name: grassPreview() looks the
                // material up by this very string.
                entry.material = dropped;
                entry.materialGuid = ResourceMap::getGuidByPath(dropped);
                changed = true;
            }
            ImGui::Text("%s", entry.material.c_str());
            ImGui::Separator();
            // InputFloat2 edits two adjacent floats, so width and height are passed through an
            // array and copied back after an edit.
            float minSize[2] = {entry.minWidth, entry.minHeight};
            float maxSize[2] = {entry.maxWidth, entry.maxHeight};
            ImGui::Text("Min size");
            if (ImGui::InputFloat2("##grass_min_size", minSize, "%.3f"))
            {
                entry.minWidth = minSize[0];
                entry.minHeight = minSize[1];
                changed = true;
            }
            ImGui::Text("Max size");
            if (ImGui::InputFloat2("##grass_max_size", maxSize, "%.3f"))
            {
                entry.maxWidth = maxSize[0];
                entry.maxHeight = maxSize[1];
                changed = true;
            }
            ImGui::Text("Density");
            // `|=` evaluates its right side every time. With `||`, an earlier change in the same
            // frame would skip the call and the widget would vanish for that frame.
            changed |= floatInput("##grass_sway_density", entry.density);
            changed |= ImGui::Checkbox("Enable animation", &entry.animate);
            // Switching the animation off hides the sway fields but leaves their values in the
            // entry, so they return when it is switched on again.
            if (entry.animate)
            {
                ImGui::Text("Sway distribution");
                changed |= floatInput("##grass_sway_distribution", entry.swayDistribution);
                ImGui::Text("Sway length");
                changed |= floatInput("##grass_sway_length", entry.swayLength);
                ImGui::Text("Sway speed");
                changed |= floatInput("##grass_sway_speed", entry.swaySpeed);
            }
            // A refusal discards everything changed in this frame, and the next frame starts again
            // from the stored entry.
            if (changed && VegetationChecks::checkGrass(entry, "the grass kind " + std::to_string(grassEditorIndex),
                                                        logRefusal) == 0)
                manager->setGrassData(grassEditorIndex, entry);
            if (ImGui::Button("Close"))
                grassEditorIndex = -1;
        }
    }
    ImGui::End();
}

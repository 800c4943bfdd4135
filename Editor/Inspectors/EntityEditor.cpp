/*
 * Builds the entity rows for shadows, lightmap size and materials, and applies their edits to all
 * selected entities. The first entity supplies the shown values; the material rows appear only
 * when the whole selection uses matching materials. Sub-entities carry a current material and,
 * where known, the source it was copied from, and the source is preferred for comparing and
 * naming. Handlers keep a sub-entity index rather than a pointer and look the entities up again
 * when they run. A material drop clears the source and then calls `updateEditor`, which refreshes
 * materials before the base does its own update.
 */
#include "Editor/Inspectors/EntityEditor.h"

#include "Editor/AssetEditors/MaterialEditor2.h"
#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspectors/SelectedObjects.h"
#include "Editor/Shell/EditorIcons.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/Services/Engine.h"

#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreSubEntity.h>

namespace
{
// Keys of the entity's user data. The first holds a bool and the second an int, and `userValue`
// ignores a value of another type, so readers and writers must agree on these types.
const char* const USE_CUSTOM_LIGHTMAP_KEY = "useCustomLightmapSize";
const char* const CUSTOM_LIGHTMAP_KEY = "customLightmapSize";

template <class T> T userValue(const Ogre::Entity& entity, const char* key, T fallback)
{
    // An absent key gives an empty Any. The exact type is tested before the cast, so a size stored
    // as the text "512" yields the fallback instead of an exception.
    const Ogre::Any& value = entity.getUserObjectBindings().getUserAny(key);
    return value.has_value() && value.type() == typeid(T) ? Ogre::any_cast<T>(value) : fallback;
}

std::vector<Ogre::Entity*> entitiesOf(const std::vector<Ogre::SceneNode*>& nodes)
{
    return objectsOfType<Ogre::Entity>(nodes, "Entity");
}

// Equality goes by name. Two known sources are compared with each other; if either is missing, the
// current materials are compared instead, and a missing one counts as an empty name, so two
// sub-entities without materials are equal.
bool sameMaterial(const Ogre::SubEntity* a, const Ogre::SubEntity* b)
{
    const Ogre::MaterialPtr sourceA = SubEntityData::getOriginalMaterial(a);
    const Ogre::MaterialPtr sourceB = SubEntityData::getOriginalMaterial(b);
    if (sourceA && sourceB)
        return sourceA->getName() == sourceB->getName();
    const Ogre::MaterialPtr& currentA = a->getMaterial();
    const Ogre::MaterialPtr& currentB = b->getMaterial();
    return (currentA ? currentA->getName() : "") == (currentB ? currentB->getName() : "");
}

// The sub-entities with every run of equal neighbours folded into its first.
std::vector<Ogre::SubEntity*> collapsedSubEntities(const Ogre::Entity& entity)
{
    std::vector<Ogre::SubEntity*> kept;
    for (size_t i = 0; i < entity.getNumSubEntities(); ++i)
    {
        Ogre::SubEntity* each = entity.getSubEntity(i);
        // Compares with the last one kept, not with all of them: materials A, A, B, A become A, B,
        // A.
        if (kept.empty() || !sameMaterial(kept.back(), each))
            kept.push_back(each);
    }
    return kept;
}
}

EntityEditor::EntityEditor()
{
    name = "EntityEditor";
}

const std::vector<std::string>& EntityEditor::lightmapSizeItems()
{
    static const std::vector<std::string> items = {"64", "128", "256", "512", "1024", "2048"};
    return items;
}

bool EntityEditor::hasSameMaterials() const
{
    return sameMaterials(entitiesOf(sceneNodes));
}

// Compares the folded lists of sources, in order, against the first entity's list. An entity with
// A, A, B therefore matches one with A, B, while B, A does not. An empty selection counts as not
// matching, so no material rows are made for it.
bool EntityEditor::sameMaterials(const std::vector<Ogre::Entity*>& entities)
{
    if (entities.empty())
        return false;
    const std::vector<Ogre::SubEntity*> reference = collapsedSubEntities(*entities.front());
    std::vector<Ogre::MaterialPtr> sources;
    sources.reserve(reference.size());
    // The reference sources are read once here, so the loop over the selection need not fetch them
    // again for each entity.
    for (const Ogre::SubEntity* each : reference)
        sources.push_back(SubEntityData::getOriginalMaterial(each));
    for (const Ogre::Entity* entity : entities)
    {
        // A selection of thousands is mostly entities of one sub-entity: one reading each, and no list.
        if (entity->getNumSubEntities() == 1)
        {
            // A lone sub-entity folds to itself, so it can match only a reference of exactly one
            // source.
            if (sources.size() != 1 || SubEntityData::getOriginalMaterial(entity->getSubEntity(0)) != sources.front())
                return false;
            continue;
        }
        const std::vector<Ogre::SubEntity*> list = collapsedSubEntities(*entity);
        // Unequal lengths are settled first, which also keeps `sources[i]` below within bounds.
        if (list.size() != sources.size())
            return false;
        for (size_t i = 0; i < list.size(); ++i)
            if (SubEntityData::getOriginalMaterial(list[i]) != sources[i])
                return false;
    }
    return true;
}

void EntityEditor::init(std::vector<Ogre::SceneNode*> nodes)
{
    // Stores the selection, which the line below and the handlers read from `sceneNodes`.
    ObjectEditor2::init(std::move(nodes));
    const std::vector<Ogre::Entity*> entities = entitiesOf(sceneNodes);
    if (entities.empty())
        return;
    const Ogre::Entity& entity = *entities.front();

    auto* group = new Property(this, "Entity");
    group->icon = EditorIcons::load("Icons/Hierarchy/entity.png");

    auto* shadows = new Property(this, "Shadows");
    shadows->icon = EditorIcons::load("Icons/Toolbar/shadows.png");
    auto* castShadows = new PropBool(this, "Cast shadows", entity.getCastShadows());
    castShadows->setOnChangeCallback([this](Property*, bool value) {
        // The entities are collected anew at the time of the edit, so the handler holds no entity
        // pointers between edits.
        for (Ogre::Entity* each : entitiesOf(sceneNodes))
            each->setCastShadows(value);
    });
    shadows->addChild(castShadows);

    auto* lightmap = new Property(this, "Lightmap");
    lightmap->icon = EditorIcons::load("Icons/Inspector/lightmap.png");
    const bool useCustom = userValue(entity, USE_CUSTOM_LIGHTMAP_KEY, false);
    auto* useCustomRow = new PropBool(this, "Use custom lightmap size", useCustom);
    useCustomRow->setOnChangeCallback([this](Property*, bool value) {
        for (Ogre::Entity* each : entitiesOf(sceneNodes))
            each->getUserObjectBindings().setUserAny(USE_CUSTOM_LIGHTMAP_KEY, Ogre::Any(value));
    });
    lightmap->addChild(useCustomRow);
    auto* size = new PropComboBox(this, "Custom lightmap size", lightmapSizeItems());
    // With the custom size on, the stored number is shown, or 256 if none is stored; with it off,
    // the engine's default size is shown.
    const std::string shownSize =
        std::to_string(useCustom ? userValue(entity, CUSTOM_LIGHTMAP_KEY, 256) : engine.defaultLightmapSize);
    // A size that no item names (written by hand or by an older editor) shows as it is and stays until an item
    // is chosen.
    size->currentItem = -1;
    // The preview text and the index of -1 are set before the item is looked up: 512 then selects
    // index 3, while 300 matches no item and stays visible as text.
    size->outsidePreview = shownSize;
    size->setCurrentItem(shownSize);
    size->setOnChangeCallback([this](Property*, std::string text) {
        // The items are plain decimal numbers, which std::stoi relies on; an item such as "Auto"
        // would make it throw. The result is stored as an int, the type `userValue` asks for when
        // reading.
        const int value = std::stoi(text);
        for (Ogre::Entity* each : entitiesOf(sceneNodes))
            each->getUserObjectBindings().setUserAny(CUSTOM_LIGHTMAP_KEY, Ogre::Any(value));
    });
    lightmap->addChild(size);

    group->addChild(shadows);
    group->addChild(lightmap);
    addProperty(group);
    // The selection is walked once here: thousands of selected entities made each walk count.
    if (sameMaterials(entities))
        initMaterials(group, entity);
}

// Adds two sets of rows: first a button for each sub-entity, then a nested material editor for
// each run of equal neighbours. Materials A, A, B thus give three buttons and two editors. The
// buttons are not folded because a drop has to address a single sub-entity.
void EntityEditor::initMaterials(Property* entityRow, const Ogre::Entity& entity)
{
    auto* materials = new Property(this, "Materials");
    materials->icon = EditorIcons::load("Icons/Inspector/materials.png");
    for (size_t i = 0; i < entity.getNumSubEntities(); ++i)
    {
        const Ogre::SubEntity* subEntity = entity.getSubEntity(i);
        const Ogre::MaterialPtr source = SubEntityData::getOriginalMaterial(subEntity);
        // The source names the asset, so it is shown when known; the current material stands in
        // for it, and a sub-entity with neither gets an empty name.
        const Ogre::MaterialPtr& shownMaterial = source ? source : subEntity->getMaterial();
        auto* row = new PropButton(this, "Material " + std::to_string(i),
                                   FileSystemHelpers::getFileName(shownMaterial ? shownMaterial->getName() : ""));
        row->setSupportedFormats({"material"});
        // The index is captured by value, as the loop variable is gone by the time a drop or a
        // click arrives.
        row->setOnDropCallback([this, i](TreeNode*, TreeNode* dropped) { assignMaterial(i, dropped); });
        row->userData = int(i);
        row->setOnClickCallback([this, i](Property*) { revealMaterial(i); });
        // Clicking just reveals the material in the Assets window and changes no value on the
        // entity.
        row->clickEdits = false;
        materials->addChild(row);
    }
    for (Ogre::SubEntity* subEntity : collapsedSubEntities(entity))
    {
        const Ogre::MaterialPtr source = SubEntityData::getOriginalMaterial(subEntity);
        const Ogre::MaterialPtr& current = subEntity->getMaterial();
        // The nested editor needs both the material in use and its source. OGRE's built-in
        // BaseWhite gets a button but no editor.
        if (!current || !source || source->getName() == "BaseWhite")
            continue;
        auto* nested = new MaterialEditor2();
        // Gets both materials: the one the sub-entity draws with and the source it came from.
        nested->init(current, source, false);
        auto* host =
            new PropEditorHost(this, FileSystemHelpers::getFileNameWithoutExtension(source->getName()), nested);
        host->icon = EditorIcons::load("Icons/Assets/material.png");
        materials->addChild(host);
    }
    entityRow->addChild(materials);
}

// Gives the dropped material to the same sub-entity index on all selected entities, then refreshes
// the panel. Entities with fewer sub-entities are skipped: index 2 leaves an entity with two
// sub-entities untouched.
void EntityEditor::assignMaterial(size_t subEntity, TreeNode* dropped)
{
    const std::string path = dropped->getPath();
    const bool known = bool(Ogre::MaterialManager::getSingleton().getResourceByName(path, "Assets"));
    // A material registered under its full path is used by that path. Otherwise the bare file name
    // is tried, so a row named "Wood.material" gives "Wood".
    const std::string materialName = known ? path : FileSystemHelpers::getFileNameWithoutExtension(dropped->name);
    for (Ogre::Entity* entity : entitiesOf(sceneNodes))
    {
        // The materials of the entities may match while their sub-entity counts differ.
        if (subEntity >= entity->getNumSubEntities())
            continue;
        Ogre::SubEntity* target = entity->getSubEntity(subEntity);
        target->setMaterialName(materialName, "Assets");
        // The engine makes a fresh copy from the new material.
        SubEntityData::setOriginalMaterial(target, Ogre::MaterialPtr());
    }
    // Called once after the loop, so the refresh sees the finished assignment on all entities.
    updateEditor();
}

void EntityEditor::revealMaterial(size_t subEntity)
{
    const std::vector<Ogre::Entity*> entities = entitiesOf(sceneNodes);
    // The check is repeated at click time, because the selection or the entity's mesh may have
    // changed since the row was built.
    if (entities.empty() || subEntity >= entities.front()->getNumSubEntities())
        return;
    const Ogre::MaterialPtr source = SubEntityData::getOriginalMaterial(entities.front()->getSubEntity(subEntity));
    // Without a source there is no asset name to look for, so the click does nothing.
    if (source && assetsWindow)
        assetsWindow->focusOnFile(source->getName());
}

void EntityEditor::updateEditor()
{
    const std::vector<Ogre::Entity*> entities = entitiesOf(sceneNodes);
    if (!entities.empty())
    {
        const Ogre::Entity& entity = *entities.front();
        for (size_t i = 0; i < entity.getNumSubEntities(); ++i)
        {
            const Ogre::SubEntity* subEntity = entity.getSubEntity(i);
            const Ogre::MaterialPtr source = SubEntityData::getOriginalMaterial(subEntity);
            // Held as a copy rather than a reference, which keeps the material alive through the
            // reload even if the sub-entity is given another one meanwhile.
            const Ogre::MaterialPtr current = subEntity->getMaterial();
            if (!current || !source || source->getName() == "StandardMaterial")
                continue;
            // A temporary editor without rows in this panel does the refresh. It must be given its
            // materials before the preview is updated, and it is destroyed at the end of each
            // pass.
            MaterialEditor2 refresher;
            refresher.setMaterial(current, source);
            refresher.updatePreview();
            refresher.reloadMaterial(current, source);
        }
    }
    // Left to the end, so the base's update follows the refreshed materials; it also runs when no
    // entity is selected.
    ObjectEditor2::updateEditor();
}

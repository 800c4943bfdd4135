/*
 * Edits one material in a property panel, keeps a rendered picture of it on a box, and carries
 * changes over to the scene objects that show it. The edited material may be an entity's own
 * instance, while the source material is held beside it; rows are built when both are set. A value
 * change goes through applyValueChange, which repeats it on the existing copies, whereas
 * reloadMaterial discards the instances and has the engine make new ones. Both then refresh the
 * preview and call onChange. A request to rebuild the rows just sets a flag, which is served when
 * the tree view ends its update.
 */
#include "Editor/AssetEditors/MaterialEditor2.h"

#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Shell/PromptDialog.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/Services/Engine.h"
#include "Libraries/Procedural/Shapes.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreLight.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreRenderTexture.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <set>
#include <utility>

namespace
{
// OGRE's built-in default material, shared by whatever has no material of its own. Neither
// reloadMaterial nor applyValueChange spreads a change through the scene for it, as that would
// touch unrelated objects.
const char* const BASE_WHITE = "BaseWhite";

// When the pointers differ, name and group decide, so a handle kept from before a material was
// recreated still matches. Two null handles do not match, which lets callers pass a missing
// original or sky box without a check.
bool sameMaterial(const Ogre::MaterialPtr& a, const Ogre::MaterialPtr& b)
{
    return a && b && (a == b || (a->getName() == b->getName() && a->getGroup() == b->getGroup()));
}

// OGRE keeps the sky box's material only inside the manual object it builds.
Ogre::MaterialPtr skyBoxMaterial(Ogre::SceneManager* scene)
{
    Ogre::SceneNode* skyNode = scene->getSkyBoxNode();
    if (!scene->isSkyBoxEnabled() || !skyNode || skyNode->numAttachedObjects() == 0)
        return Ogre::MaterialPtr();
    auto* sky = dynamic_cast<Ogre::ManualObject*>(skyNode->getAttachedObject(0));
    if (!sky || sky->getSections().empty())
        return Ogre::MaterialPtr();
    return sky->getSections().front()->getMaterial();
}

// Every sub-entity of an entity on a scene node. Unattached entities, such as the detail meshes' templates, get no
// instance materials from the engine: taking theirs away would leave them on the bare asset.
template <typename Visit> void forEachPlacedSubEntity(Ogre::SceneManager* scene, Visit&& visit)
{
    // The visitor runs while OGRE's own entity map is being walked, so it must not create or
    // destroy entities. Both callers just collect here and change materials afterwards.
    for (const auto& object : scene->getMovableObjects("Entity"))
    {
        auto* entity = static_cast<Ogre::Entity*>(object.second);
        if (!entity->getParentSceneNode())
            continue;
        for (size_t i = 0; i < entity->getNumSubEntities(); ++i)
            visit(entity, entity->getSubEntity(i));
    }
}

std::string nextPreviewImageName()
{
    // The counter is shared by all editors, because the texture manager refuses a second texture
    // of the same name in one group. The first editor gets MaterialEditorPreview_1, and its drawn
    // copy becomes MaterialEditorPreview_1_Material.
    static unsigned count = 0;
    return "MaterialEditorPreview_" + std::to_string(++count);
}
}

MaterialEditor2::MaterialEditor2()
{
    treeView->onEndUpdate = [this]() { rebuildIfDirty(); };
}

MaterialEditor2::~MaterialEditor2()
{
    material.reset();
    sourceMaterial.reset();
    // The manager holds its own reference, so resetting the handle alone would leave the texture
    // registered. At shutdown the manager may already be gone, and then the handle is simply
    // dropped.
    if (previewImage && Ogre::TextureManager::getSingletonPtr())
        Ogre::TextureManager::getSingleton().remove(previewImage);
    previewImage.reset();
}

void MaterialEditor2::updateEditor()
{
    dirty = true;
}

void MaterialEditor2::setMaterial(Ogre::MaterialPtr edited, Ogre::MaterialPtr source)
{
    material = std::move(edited);
    sourceMaterial = std::move(source);
}

// The handles must be set first, since both updatePreview and buildRows read them. With `preview`
// false no picture is drawn here, but a later change can still draw one.
void MaterialEditor2::init(Ogre::MaterialPtr edited, Ogre::MaterialPtr source, bool preview)
{
    setMaterial(std::move(edited), std::move(source));
    if (preview)
        updatePreview();
    buildRows();
}

void MaterialEditor2::buildRows()
{
    if (material && sourceMaterial)
        buildMaterialRows();
}

void MaterialEditor2::rebuildIfDirty()
{
    if (!dirty)
        return;
    // Cleared before the rows are built, so that a request arriving during the build is kept for
    // the next end of update.
    dirty = false;
    const auto build = [this](PropertyEditor&) { buildRows(); };
    if (inspectorWindow && inspectorWindow->currentEditor == this)
        inspectorWindow->rebuild(*this, build);
    else
    {
        removeAllProperties();
        buildRows();
    }
    notifyChanged();
}

void MaterialEditor2::notifyChanged()
{
    if (onChange)
        onChange();
}

void MaterialEditor2::updatePreview()
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    if (!material || !root || !root->getRenderSystem())
        return;
    // One texture serves the editor for its whole life, so whoever displays it sees each new
    // picture without being given another texture.
    if (!previewImage)
        previewImage = Ogre::TextureManager::getSingleton().createManual(
            nextPreviewImageName(), Ogre::ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME, Ogre::TEX_TYPE_2D,
            PREVIEW_SIZE, PREVIEW_SIZE, 0, Ogre::PF_BYTE_RGBA, Ogre::TU_RENDERTARGET);

    // A scene of its own, so that nothing of the box reaches the edited scene or outlives the call.
    Ogre::SceneManager* scene = root->createSceneManager();
    Ogre::RenderTexture* target = previewImage->getBuffer()->getRenderTarget();
    // The box draws the material as an object of the scene would, through a copy that goes with the box.
    const std::string drawnName = previewImage->getName() + "_Material";
    try
    {
        const Ogre::MaterialPtr drawn = engine.makeDrawnCopy(material, drawnName);
        scene->setAmbientLight(Ogre::ColourValue(0.5f, 0.5f, 0.5f));
        Ogre::Light* light = scene->createLight();
        light->setType(Ogre::Light::LT_DIRECTIONAL);
        Ogre::SceneNode* lightNode = scene->getRootSceneNode()->createChildSceneNode();
        // The light travels left, down and away from the camera, so it falls on the box from over
        // the camera's right shoulder.
        lightNode->setDirection(Ogre::Vector3(-0.4f, -0.6f, -1.0f).normalisedCopy(), Ogre::Node::TS_WORLD);
        lightNode->attachObject(light);

        const Procedural::Mesh box = Procedural::makeBox();
        Ogre::ManualObject* shape = scene->createManualObject();
        shape->begin(drawn, Ogre::RenderOperation::OT_TRIANGLE_LIST);
        for (size_t i = 0; i < box.positions.size(); ++i)
        {
            // In a manual object position() starts a new vertex and the normal and texture
            // coordinate then belong to it, so it has to come first.
            shape->position(box.positions[i].x, box.positions[i].y, box.positions[i].z);
            shape->normal(box.normals[i].x, box.normals[i].y, box.normals[i].z);
            shape->textureCoord(box.uvs[i].x, box.uvs[i].y);
        }
        for (size_t i = 0; i + 2 < box.indices.size(); i += 3)
            shape->triangle(box.indices[i], box.indices[i + 1], box.indices[i + 2]);
        shape->end();
        Ogre::SceneNode* boxNode = scene->getRootSceneNode()->createChildSceneNode();
        boxNode->attachObject(shape);
        // The right-hand factor acts first: the box tips 25 degrees about X, then turns 30 degrees
        // about Y, which brings its front, top and left side round to the camera.
        boxNode->setOrientation(Ogre::Quaternion(Ogre::Degree(30), Ogre::Vector3::UNIT_Y) *
                                Ogre::Quaternion(Ogre::Degree(25), Ogre::Vector3::UNIT_X));

        Ogre::Camera* camera = scene->createCamera("MaterialEditorPreviewCamera");
        camera->setNearClipDistance(0.1f);
        camera->setFarClipDistance(100.0f);
        camera->setFOVy(Ogre::Degree(45.0f));
        camera->setAspectRatio(1.0f);
        Ogre::SceneNode* cameraNode = scene->getRootSceneNode()->createChildSceneNode();
        // With a 45 degree field of view the camera sees 2 * 2.6 * tan(22.5 degrees), about 2.15
        // units, at the depth of the box's centre.
        cameraNode->setPosition(0.0f, 0.0f, 2.6f);
        cameraNode->attachObject(camera);

        target->removeAllViewports();
        Ogre::Viewport* viewport = target->addViewport(camera);
        viewport->setClearEveryFrame(true, Ogre::FBT_COLOUR | Ogre::FBT_DEPTH);
        viewport->setBackgroundColour(Ogre::ColourValue(0.2f, 0.2f, 0.2f, 1.0f));
        viewport->setOverlaysEnabled(false);
        viewport->setSkiesEnabled(false);
        // The target is drawn once by hand; left on automatic it would be drawn again with every
        // frame.
        target->setAutoUpdated(false);
        target->update();
    }
    catch (const Ogre::Exception&)
    {
        // An unusable material leaves the previous picture; the scene goes all the same.
    }
    // The viewport points at a camera of the temporary scene, so it must go before the scene does.
    // The drawn copy goes last, once the box that used it is destroyed.
    target->removeAllViewports();
    root->destroySceneManager(scene);
    engine.removeDrawnCopy(drawnName);
}

void MaterialEditor2::reloadMaterial(Ogre::MaterialPtr edited, Ogre::MaterialPtr changed)
{
    if (!changed)
        changed = edited;
    if (!changed || changed->getName() == BASE_WHITE)
        return;
    Ogre::SceneManager* scene = engine.getSceneManager();
    if (scene)
    {
        // First every sub-entity that shows the material, then their instances go, then fresh ones come: an
        // instance made for one entity must not be taken for another's stale one.
        std::vector<std::pair<Ogre::SubEntity*, Ogre::MaterialPtr>> users;
        std::set<Ogre::Entity*> entities;
        forEachPlacedSubEntity(scene,
                               [&](Ogre::Entity* entity, Ogre::SubEntity* subEntity)
                               {
                                   // Held by value, because the old instance is still needed after
                                   // setMaterial has replaced it on the sub-entity.
                                   const Ogre::MaterialPtr current = subEntity->getMaterial();
                                   if (!current || current->getName() == BASE_WHITE)
                                       return;
                                   const Ogre::MaterialPtr original = SubEntityData::getOriginalMaterial(subEntity);
                                   if (sameMaterial(current, changed) || sameMaterial(original, changed))
                                   {
                                       users.emplace_back(subEntity, current);
                                       entities.insert(entity);
                                   }
                               });
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        std::set<std::string> removed;
        for (auto& user : users)
        {
            // Every user returns to the asset with no recorded original, so setupEntityMaterials
            // starts from the bare asset and not from the old instance.
            user.first->setMaterial(changed);
            SubEntityData::setOriginalMaterial(user.first, Ogre::MaterialPtr());
            const Ogre::MaterialPtr& instance = user.second;
            // Sub-entities may share an instance, and insert() reports true just the first time,
            // so each name is removed once. The asset itself is kept when a sub-entity showed it
            // directly.
            if (!sameMaterial(instance, changed) && removed.insert(instance->getName()).second)
                materials.remove(instance);
        }
        for (Ogre::Entity* entity : entities)
            engine.setupEntityMaterials(entity);
        // The panel edited an instance that has just gone: it follows the sub-entity to its new one.
        for (const auto& user : users)
        {
            // Compared by pointer, as `users` still holds the removed instances. If several
            // sub-entities shared the edited one, the panel follows the first of them.
            if (material && user.second == material && !sameMaterial(material, changed))
                material = user.first->getMaterial();
        }

        if (sameMaterial(skyBoxMaterial(scene), changed))
        {
            // Read before setSkyBox is called, so that the sky box made anew with the changed
            // material keeps its rotation.
            const Ogre::Quaternion orientation = scene->getSkyBoxNode()->getOrientation();
            scene->setSkyBox(true, changed->getName(), scene->getSkyBoxGenParameters().skyBoxDistance, true,
                             orientation, changed->getGroup());
        }
        else if (!scene->isSkyBoxEnabled())
            scene->setSkyBox(false, "", scene->getSkyBoxGenParameters().skyBoxDistance, true);
        reapplyToVegetation(changed);
    }
    if (material)
        updatePreview();
    notifyChanged();
}

// `change` runs on the asset and then once on each distinct copy, so it must act on the material
// it is handed and not on one it has captured. A row without an asset material changes and saves
// nothing.
void MaterialEditor2::applyValueChange(const MaterialRowData& data, const std::function<void(Ogre::Material&)>& change)
{
    const Ogre::MaterialPtr& changed = data.assetMaterial;
    if (!changed)
        return;
    change(*changed);
    Ogre::SceneManager* scene = engine.getSceneManager();
    if (scene && changed->getName() != BASE_WHITE)
    {
        // Each copy mirrors the asset's first technique, pass for pass and unit for unit, so the same change fits it.
        std::set<Ogre::Material*> copies;
        forEachPlacedSubEntity(scene,
                               [&](Ogre::Entity*, Ogre::SubEntity* subEntity)
                               {
                                   const Ogre::MaterialPtr& current = subEntity->getMaterial();
                                   if (current && current != changed && current->getName() != BASE_WHITE &&
                                       sameMaterial(SubEntityData::getOriginalMaterial(subEntity), changed))
                                       copies.insert(current.get());
                               });
        for (Ogre::Material* copy : vegetationCopiesOf(changed))
            copies.insert(copy);
        for (Ogre::Material* copy : copies)
        {
            if (copy->getNumTechniques() > 0)
                change(*copy);
        }
        if (!scene->isSkyBoxEnabled())
            scene->setSkyBox(false, "", scene->getSkyBoxGenParameters().skyBoxDistance, true);
    }
    if (material)
        updatePreview();
    // The asset is saved even when the panel shows an entity's instance.
    saveMaterial(changed);
    notifyChanged();
}

// MainWindow: the Create Object menu, shared by the main menu bar and the hierarchy's add-object popup. The
// items act while the menu is drawn; a new object is no undo step.

#include "Editor/Shell/MainWindow.h"

#include "Editor/SceneTools/RagdollWindow.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"

#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <imgui.h>

namespace
{
// One row of the Primitives submenu: the text shown and the two arguments its click passes to
// `createPrimitive`.
struct Primitive
{
    const char* label;
    const char* modelFile;
    // True replaces the rotation that came with the model by identity; false keeps it.
    bool resetOrientation;
};

// The submenu lists the rows in this order, so a new row here is all that a new primitive needs in
// the menu.
const Primitive PRIMITIVES[] = {
    {"Cube", "Primitives/Cube.fbx", true},          {"Sphere", "Primitives/Sphere.fbx", true},
    {"Plane", "Primitives/Plane.fbx", false},       {"Capsule", "Primitives/Capsule.fbx", false},
    {"Cylinder", "Primitives/Cylinder.fbx", false}, {"Pyramid", "Primitives/Pyramid.fbx", false},
    {"Cone", "Primitives/Cone.fbx", false},         {"Tube", "Primitives/Tube.fbx", false},
    {"Torus", "Primitives/Torus.fbx", false},       {"Teapot", "Primitives/Teapot.fbx", false},
};

const float PRIMITIVE_DISTANCE = 30.0f; // scene units in front of the editor camera
}

// Adds its items to whichever ImGui menu or popup is open, so the caller must have begun one. An
// item returns true only in the frame it is clicked.
void MainWindow::createObjectMenu()
{
    Ogre::SceneManager* scene = engine.sceneManager;
    // The node tree is registered, billboards included, before the node is selected and the scene
    // marked as modified.
    auto created = [this](Ogre::SceneNode* node) {
        registerNodeTree(node, true, true);
        addCreatedObject(node);
    };
    if (ImGui::MenuItem("Empty"))
        created(SceneObjectCreator::createEmpty(scene));
    if (ImGui::MenuItem("Camera"))
        created(SceneObjectCreator::createCamera(scene));
    if (ImGui::MenuItem("Terrain"))
        createTerrain();
    // `EndMenu` belongs inside the branch: ImGui expects it only after a `BeginMenu` that returned
    // true.
    if (ImGui::BeginMenu("Physics"))
    {
        if (ImGui::MenuItem("Ragdoll"))
            ragdollWindow->show();
        ImGui::EndMenu();
    }
    ImGui::Separator();
    if (ImGui::BeginMenu("Light"))
    {
        if (ImGui::MenuItem("Point Light"))
            created(SceneObjectCreator::createLight(scene, Ogre::Light::LT_POINT));
        if (ImGui::MenuItem("Spot Light"))
            created(SceneObjectCreator::createLight(scene, Ogre::Light::LT_SPOTLIGHT));
        if (ImGui::MenuItem("Directional Light"))
            created(SceneObjectCreator::createLight(scene, Ogre::Light::LT_DIRECTIONAL));
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Effects"))
    {
        if (ImGui::MenuItem("Particle System"))
            created(SceneObjectCreator::createParticleSystem(scene));
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Primitives"))
    {
        // The result is dropped and `created` is not used, because `createPrimitive` registers its
        // node and queues the selection itself.
        for (const Primitive& primitive : PRIMITIVES)
            if (ImGui::MenuItem(primitive.label))
                createPrimitive(primitive.modelFile, primitive.resetOrientation);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("UI"))
    {
        // Selecting the existing canvas bypasses `created`, so it neither registers the node again
        // nor marks the scene as modified.
        if (ImGui::MenuItem("Canvas"))
        {
            // The scene's one canvas is selected again rather than made twice.
            if (Ogre::SceneNode* existing = SceneObjectCreator::findCanvasNode(scene))
                selectionManager->selectObject(existing, false, true);
            else
                created(SceneObjectCreator::createUICanvas(scene));
        }
        ImGui::Separator();
        if (ImGui::MenuItem("Image"))
            created(SceneObjectCreator::createUIImage(scene));
        if (ImGui::MenuItem("Text"))
            created(SceneObjectCreator::createUIText(scene));
        if (ImGui::MenuItem("Button"))
            created(SceneObjectCreator::createUIButton(scene));
        ImGui::EndMenu();
    }
}

// Only opens the dialog; the terrain is made in the callback once the user has answered, and
// cancelling leaves the scene as it was.
void MainWindow::createTerrain()
{
    Platform::FileDialog::Request request;
    // The save mode asks before it replaces an existing terrain file.
    request.mode = Platform::FileDialog::Mode::SaveFile;
    request.title = "Create Terrain";
    request.filter = "Orvik Engine terrain (*.terrain)|*.terrain";
    request.folder = assetsPath;
    fileDialog.open(request, [](const Platform::FileDialog::Result& result) {
        if (!result.ok)
            return;
        // An empty path means that the choice was outside the assets folder; `acceptAssetsPath`
        // has already shown the error.
        std::string path = acceptAssetsPath(result.path);
        if (path.empty() || !engine.vegetationManager)
            return;
        // ".terrain" has 8 characters. The length test comes first, as `size() - 8` would wrap
        // around for a shorter path. "hill.terrain" (12) is compared from position 4 and kept;
        // "hill" (4) becomes "hill.terrain".
        if (path.size() < 8 || path.compare(path.size() - 8, 8, ".terrain") != 0)
            path += ".terrain";
        // A project opened on no scene has no paging yet; grass and detail meshes of the new terrain need it.
        if (!engine.vegetationManager->detailGeometry)
        {
            engine.vegetationManager->initPagedGeometry();
            engine.vegetationManager->setCamera(editorCamera);
        }
        engine.vegetationManager->loadTerrain(0, 0, path);
        mainWindow->sceneModified = true;
    });
}

// Keeps the model's first child as the new object and discards the root node around it. Returns
// null, after a console message, when the model cannot be loaded or its root has no child.
Ogre::SceneNode* MainWindow::createPrimitive(const std::string& modelFile, bool resetOrientation)
{
    Ogre::SceneManager* scene = engine.sceneManager;
    Ogre::SceneNode* root = SceneObjectCreator::createModel(scene, modelFile, PRIMITIVE_DISTANCE);
    if (!root)
    {
        consoleWindow->log("The primitive " + modelFile + " cannot be loaded", ConsoleWindow::Error);
        return nullptr;
    }
    if (root->numChildren() == 0)
    {
        // The root is already in the scene here and would stay behind as an empty object.
        engine.destroySceneNode(root);
        consoleWindow->log("The primitive " + modelFile + " has no mesh", ConsoleWindow::Error);
        return nullptr;
    }
    // The root carries the placement in front of the camera, so its world position is read before
    // it is destroyed.
    const Ogre::Vector3 position = root->_getDerivedPosition();
    Ogre::SceneNode* child = static_cast<Ogre::SceneNode*>(root->getChild(0));
    // Detached first, so that the child does not go with the root.
    root->removeChild(child);
    engine.destroySceneNode(root);
    scene->getRootSceneNode()->addChild(child);
    // Drops the scale from the import: a child that came in at 100 stands at 1.
    child->setScale(Ogre::Vector3::UNIT_SCALE);
    if (resetOrientation)
        child->setOrientation(Ogre::Quaternion::IDENTITY);
    // The child now hangs directly under the scene's root node, so the saved world position serves
    // as its local one.
    child->setPosition(position);
    // The type is checked before the cast, since a node can also carry lights, cameras and other
    // movables.
    if (child->numAttachedObjects() > 0 && child->getAttachedObject(0)->getMovableType() == "Entity")
    {
        Ogre::Entity* entity = static_cast<Ogre::Entity*>(child->getAttachedObject(0));
        // Without this material the model keeps its imported one. Only the first sub-entity is
        // changed.
        if (Ogre::MaterialPtr white = Ogre::MaterialManager::getSingleton().getByName("BaseWhite", "Assets"))
            if (entity->getNumSubEntities() > 0)
                entity->getSubEntity(0)->setMaterial(white);
    }
    registerNodeTree(child, true, true);
    engine.updateNodeIndices();
    // Selected after the frame, as the other creations of the menu are by the time anything draws again.
    addDeferredAction([this, name = child->getName()] {
        // The action holds the name and not the pointer: the node may be destroyed before the
        // action runs, and then nothing is selected.
        if (engine.sceneManager->hasSceneNode(name))
            addCreatedObject(engine.sceneManager->getSceneNode(name));
    });
    // Registered and placed, but not selected until the deferred actions run.
    return child;
}

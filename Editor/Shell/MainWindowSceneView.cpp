// MainWindow: the scene view's cameras, render texture, grids and billboards, and the render-target listener
// that keeps the scene out of the render window, which shows only the interface.

#include "Editor/Shell/MainWindow.h"

#include "Editor/Assets/PreviewWindow.h"
#include "Editor/Inspector/HierarchyWindow.h"

#include "Engine/GUI/ImguiManager.h"

#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/EditorIcons.h"
#include "Editor/Shell/EditorSettings.h"
#include "Editor/Shell/SceneViewRefresh.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Engine/Services/Engine.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/OgreExtensions/DynamicLines.h"
#include "Engine/OgreExtensions/EntityBatches.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <OgreCamera.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreRenderTexture.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <vector>

// Sets up and tears down what the editor draws the scene with: an offscreen texture rendered
// through editorCamera, and a window viewport on uiCamera that carries the interface.
// initSceneView builds these and must run before a resize, the render-target callbacks or the grid
// toggle, which share the texture and the grids. A resize replaces the texture and then matches
// the deferred shading viewports to it. During the window's pass the callbacks switch the search
// for visible objects off and on again. The toggles flip a view flag and store it in
// Editor.settings.
Ogre::Camera* editorCamera = nullptr;
EntityBatches* sceneViewBatches = nullptr;
Ogre::Camera* uiCamera = nullptr;
Ogre::TexturePtr sceneViewTexture;

namespace
{
const char* const SCENE_VIEW_TEXTURE = "SceneViewRTT";
const Ogre::ColourValue BACKGROUND(0.5f, 0.5f, 0.5f, 1.0f);
const int GRID_HALF_EXTENT = 100; // scene units from the origin to the grid's edge

// The texture name is fixed, so an earlier texture must be out of the texture manager before this
// runs, or Ogre refuses the duplicate. editorCamera must exist, since the viewport is made for it.
Ogre::Viewport* createSceneViewTexture(unsigned width, unsigned height)
{
    sceneViewTexture = Ogre::TextureManager::getSingleton().createManual(
        SCENE_VIEW_TEXTURE, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, Ogre::TEX_TYPE_2D, width, height,
        0, Ogre::PF_FLOAT16_RGBA, Ogre::TU_RENDERTARGET);
    // The deferred passes leave no coverage in the alpha channel, so the picture is drawn without blending.
    Ogre::ImguiManager::getSingleton().setTextureOpaque(sceneViewTexture->getHandle(), true);
    // The run loop knows when it renders, so frames that keep the picture need not draw it again.
    Ogre::ImguiManager::getSingleton().setTextureTracked(sceneViewTexture->getHandle(), true);
    Ogre::RenderTexture* target = sceneViewTexture->getBuffer()->getRenderTarget();
    // The viewport added next becomes number 0, the index by which the resize and the deferred
    // setup fetch it.
    target->removeAllViewports();
    Ogre::Viewport* viewport = target->addViewport(editorCamera);
    viewport->setClearEveryFrame(true, Ogre::FBT_COLOUR | Ogre::FBT_DEPTH);
    viewport->setOverlaysEnabled(false);
    viewport->setBackgroundColour(BACKGROUND);
    return viewport;
}

// Each turn of a loop adds the two ends of one line. Step 1 gives 201 lines in each direction,
// from -100 to 100; step 4 gives 51. The step must be positive, or the loops do not end.
// releaseSceneView deletes the returned lines.
DynamicLines* createGrid(const char* nodeName, const char* materialName, const Ogre::ColourValue& colour, int step,
                         Ogre::uint8 queue)
{
    DynamicLines* lines = new DynamicLines(SceneObjectCreator::createColorMaterial(materialName, colour));
    for (int i = -GRID_HALF_EXTENT; i <= GRID_HALF_EXTENT; i += step)
    {
        lines->addPoint(float(i), 0.0f, float(-GRID_HALF_EXTENT));
        lines->addPoint(float(i), 0.0f, float(GRID_HALF_EXTENT));
    }
    for (int j = -GRID_HALF_EXTENT; j <= GRID_HALF_EXTENT; j += step)
    {
        lines->addPoint(float(-GRID_HALF_EXTENT), 0.0f, float(j));
        lines->addPoint(float(GRID_HALF_EXTENT), 0.0f, float(j));
    }
    lines->update();
    lines->setCastShadows(false);
    lines->setRenderQueueGroup(queue);
    engine.sceneManager->getRootSceneNode()->createChildSceneNode(nodeName)->attachObject(lines);
    return lines;
}
}

void MainWindow::initSceneView()
{
    Ogre::SceneManager* scene = engine.sceneManager;
    Ogre::SceneNode* cameraNode = scene->getRootSceneNode()->createChildSceneNode("EditorCamera");
    editorCamera = scene->createCamera("EditorCamera");
    uiCamera = scene->createCamera("EditorUICamera");
    cameraNode->attachObject(editorCamera);
    cameraNode->attachObject(uiCamera);

    // A starting size only: sceneViewSized is set by a resize and not here, so
    // setupDeferredShading gives this texture no buffers yet.
    createSceneViewTexture(1024, 1024);

    Ogre::RenderWindow* window = engine.renderWindow;
    window->removeAllViewports();
    uiViewport = window->addViewport(uiCamera);
    window->addListener(this);
    uiViewport->setBackgroundColour(BACKGROUND);
    uiViewport->setSkiesEnabled(false);

    for (Ogre::Camera* camera : {editorCamera, uiCamera})
    {
        // A starting ratio; with the automatic ratio on, Ogre recomputes it when a viewport's
        // dimensions are updated, so 1200 by 800 gives 1.5.
        camera->setAspectRatio(1.6f);
        camera->setAutoAspectRatio(true);
        camera->setNearClipDistance(EditorSettings::NEAR_CLIP_DISTANCE);
        camera->setFarClipDistance(5500.0f);
        camera->setFOVy(Ogre::Degree(60.0f));
    }

    EditorSettings settings;
    settings.load(settingsPath + "Editor.settings");
    // Both cameras hang on this node, so one saved pose places them together. Ogre's quaternion
    // constructor takes w first.
    cameraNode->setPosition(settings.cameraPosition.x, settings.cameraPosition.y, settings.cameraPosition.z);
    cameraNode->setOrientation(Ogre::Quaternion(settings.cameraRotation.w, settings.cameraRotation.x,
                                                settings.cameraRotation.y, settings.cameraRotation.z));

    // The grids draw in forward queues that come before the scene's geometry.
    grid = createGrid("EditorGrid", "MaterialGridGray", Ogre::ColourValue(0.45f, 0.45f, 0.45f, 0.45f), 1, 7);
    grid2 = createGrid("EditorGrid_2", "MaterialGridLightGray", Ogre::ColourValue(0.55f, 0.55f, 0.55f, 0.55f), 4, 8);

    sceneViewBatches = new EntityBatches(scene, editorCamera);
    selectionManager = new SelectionManager();
    selectionManager->init(scene, editorCamera);
    installSelectionHandlers();

    const struct
    {
        const char* material;
        const char* texture;
    } billboards[] = {{"LightBillboard", "Icons/Gizmo/light.png"},
                      {"CameraBillboard", "Icons/Gizmo/camera.png"},
                      {"ParticleSystemBillboard", "Icons/Gizmo/particle_system.png"}};
    for (const auto& billboard : billboards)
    {
        // The icon is loaded before the material that names it. addGizmoBillboard picks these
        // materials by name, so the names must agree.
        EditorIcons::load(billboard.texture);
        SceneObjectCreator::createGizmoMaterial(billboard.material, billboard.texture);
    }
}

// Compares the deferred viewports with the wanted ones: the scene view once it is sized, and the
// preview while it renders a scene. Others are removed and missing ones added, so a repeated call
// keeps existing buffers.
void MainWindow::setupDeferredShading()
{
    DeferredShadingSystem* deferred = engine.deferredShadingSystem;
    if (!deferred)
        return;
    // Each viewport gets its deferred buffers once it shows a picture at its own size, and keeps them while it stays:
    // buffers made again would be new memory, and the freed ones are seldom given back to the system.
    Ogre::Viewport* sceneView =
        sceneViewSized ? sceneViewTexture->getBuffer()->getRenderTarget()->getViewport(0) : nullptr;
    Ogre::Viewport* preview = previewWindow && previewWindow->rendersScene() ? previewWindow->getViewport() : nullptr;
    // Collected first, so the map is not changed while the loop walks it.
    std::vector<Ogre::Viewport*> gone;
    for (const auto& entry : deferred->viewports)
        if (entry.first != sceneView && entry.first != preview)
            gone.push_back(entry.first);
    for (Ogre::Viewport* viewport : gone)
        deferred->removeViewport(viewport);
    for (Ogre::Viewport* viewport : {sceneView, preview})
        if (viewport && !deferred->viewports.count(viewport))
            deferred->addViewport(viewport);
    deferred->mainCamera = editorCamera;
}

// Sizes are cut to whole pixels: 800.7 by 600.2 becomes 800 by 600. A side below 1 would become
// zero, so the call then ends early with the old texture still in use. Otherwise the texture and
// its viewport are replaced even at an unchanged size, so pointers to the old viewport must not be
// kept.
void MainWindow::resizeSceneViewTexture()
{
    const float width = sceneViewWindow->getImageWidth();
    const float height = sceneViewWindow->getImageHeight();
    if (width < 1.0f || height < 1.0f)
        return;
    // The compositors hold the old texture's viewport; they let go of it before the texture goes.
    if (engine.deferredShadingSystem && sceneViewTexture)
        engine.deferredShadingSystem->removeViewport(sceneViewTexture->getBuffer()->getRenderTarget()->getViewport(0));
    if (sceneViewTexture)
    {
        // The flags are set by handle, so they are cleared while the texture can still supply it.
        Ogre::ImguiManager::getSingleton().setTextureOpaque(sceneViewTexture->getHandle(), false);
        Ogre::ImguiManager::getSingleton().setTextureTracked(sceneViewTexture->getHandle(), false);
        Ogre::TextureManager::getSingleton().remove(sceneViewTexture);
    }
    // The manager has dropped its reference; this drops the one held here before memory for the
    // new texture is asked for.
    sceneViewTexture.reset();
    createSceneViewTexture(unsigned(width), unsigned(height));
    sceneViewSized = true;
}

// The deferred setup looks up the viewport of the current texture, so the resize has to come
// first. The view is marked as changed because a new texture holds no picture yet.
void MainWindow::onSceneViewResized()
{
    resizeSceneViewTexture();
    setupDeferredShading();
    SceneViewRefresh::markChanged();
}

// The window's own pass draws the interface and no scene object. The scene is not searched for it at all: hiding
// every node and showing it again walked the whole scene twice a frame, and the search still visited each one.
void MainWindow::preRenderTargetUpdate(const Ogre::RenderTargetEvent&)
{
    engine.sceneManager->setFindVisibleObjects(false);
}

// The search flag belongs to the scene manager, not to one viewport; left off, it would also empty
// the scene view's next picture. The grids return to showGrid after each window pass, so a
// visibility given to them elsewhere lasts only until then.
void MainWindow::postRenderTargetUpdate(const Ogre::RenderTargetEvent&)
{
    engine.sceneManager->setFindVisibleObjects(true);
    grid->setVisible(showGrid);
    grid2->setVisible(showGrid);
}

// The loop handles a child's own objects before the recursion, which therefore passes false for
// includeSelf. With child A and grandchild B, the first call handles A and the second B. An editor
// object is skipped with everything below it. The starting node, when included, has only its first
// attached object looked at.
void MainWindow::registerNodeTree(Ogre::SceneNode* node, bool includeSelf, bool addBillboards)
{
    if (includeSelf && addBillboards && node->numAttachedObjects() > 0)
        addGizmoBillboard(node, node->getAttachedObject(0));
    for (Ogre::Node* child : node->getChildren())
    {
        Ogre::SceneNode* childNode = static_cast<Ogre::SceneNode*>(child);
        if (Engine::isEditorObject(childNode))
            continue;
        if (addBillboards)
            for (Ogre::MovableObject* object : childNode->getAttachedObjects())
                addGizmoBillboard(childNode, object);
        registerNodeTree(childNode, false, addBillboards);
    }
}

// A light on the node Lamp gets the set Lamp_gizmo with the material LightBillboard. The name
// comes from the node, not the object, so an existing set of that name keeps another from being
// made.
void MainWindow::addGizmoBillboard(Ogre::SceneNode* node, Ogre::MovableObject* object)
{
    const std::string& type = object->getMovableType();
    const char* material = type == "Light"            ? "LightBillboard"
                           : type == "Camera"         ? "CameraBillboard"
                           : type == "ParticleSystem" ? "ParticleSystemBillboard"
                                                      : nullptr;
    const std::string gizmoName = node->getName() + "_gizmo";
    if (material && !engine.sceneManager->hasBillboardSet(gizmoName))
        SceneObjectCreator::createGizmoBillboard(engine.sceneManager, node, gizmoName, material);
}

void MainWindow::releaseSceneView()
{
    // The listener goes first, because postRenderTargetUpdate uses the grids deleted below.
    if (engine.renderWindow)
        engine.renderWindow->removeListener(this);
    for (DynamicLines** lines : {&grid, &grid2})
    {
        if (*lines && (*lines)->getParentSceneNode())
            (*lines)->getParentSceneNode()->detachObject(*lines);
        delete *lines;
        *lines = nullptr;
    }
    if (sceneViewWindow)
        sceneViewWindow->releaseIcons();
    if (hierarchyWindow)
        hierarchyWindow->releaseIcons();
    delete selectionManager;
    selectionManager = nullptr;
    delete sceneViewBatches;
    sceneViewBatches = nullptr;
    if (engine.deferredShadingSystem)
        engine.deferredShadingSystem->removeAllViewports();
    sceneViewTexture.reset();
    // Only the pointers are cleared; the cameras belong to the scene manager that created them.
    editorCamera = nullptr;
    uiCamera = nullptr;
}

void MainWindow::toggleGrid()
{
    SceneViewRefresh::markChanged();
    showGrid = !showGrid;
    grid->setVisible(showGrid);
    grid2->setVisible(showGrid);
    EditorSettings settings;
    // The file is loaded before it is saved so that its other settings keep their values; the
    // other toggles do the same.
    settings.load(settingsPath + "Editor.settings");
    settings.showGrid = showGrid;
    settings.save(settingsPath + "Editor.settings");
}

void MainWindow::toggleNavMesh()
{
    SceneViewRefresh::markChanged();
    Ogre::SceneManager* scene = engine.sceneManager;
    // Without a navigation mesh node there is nothing to switch, so the flag and the settings file
    // stay as they are.
    if (!scene->hasSceneNode("NavigationMesh_node_gizmo"))
        return;
    showNavMesh = !showNavMesh;
    asGameObject(scene->getSceneNode("NavigationMesh_node_gizmo"))->setEnabled(showNavMesh, true, false, true);
    EditorSettings settings;
    settings.load(settingsPath + "Editor.settings");
    settings.showNavMesh = showNavMesh;
    settings.save(settingsPath + "Editor.settings");
}

void MainWindow::toggleShadows()
{
    SceneViewRefresh::markChanged();
    shadows = !shadows;
    // A static member, so the choice is stored even when engine.deferredShadingSystem is null.
    DeferredShadingSystem::shadowsEnabled = shadows;
    EditorSettings settings;
    settings.load(settingsPath + "Editor.settings");
    settings.sceneViewShadows = shadows;
    settings.save(settingsPath + "Editor.settings");
}

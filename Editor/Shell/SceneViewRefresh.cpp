/*
 * Decides once per frame whether the scene view's texture must be rendered again. `decide`
 * combines explicit marks, OGRE's pending node updates and a comparison of a freshly read `State`
 * with the one kept from the frame before. The state holds the camera, target and object counts
 * directly, while materials, lights and renderer settings are folded into one hash. Marks, kept
 * state and render count are plain statics without locking, so calls belong on the main thread.
 */
#include "Editor/Shell/SceneViewRefresh.h"

#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/OgreExtensions/EngineEntity.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreSubEntity.h>
#include <OgreMovableObject.h>
#include <OgreNode.h>
#include <OgreRenderTarget.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <functional>
#include <set>

namespace
{
// Starts true, and no state is kept yet, so the first decision is to render.
bool changeMarked = true;
bool stateKept = false;
SceneViewRefresh::State lastState;
unsigned long renderCount = 0;

// Mixes a value into the running hash. The earlier hash takes part through its shifted copies, so
// the order of the values matters, and the added constant makes a value of 0 change an empty hash
// too.
void fold(size_t& hash, size_t value)
{
    hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
}

void fold(size_t& hash, float value)
{
    fold(hash, std::hash<float>()(value));
}

// What the inspector and the material editor change without moving a node: an entity's materials or visibility,
// a light's colour, range or shadows. Their edits also come with input, which marks a change by itself; this
// catches the ones made from code.
size_t lookOf(Ogre::SceneManager& scene)
{
    size_t hash = 0;
    for (const EngineEntity* entity : EngineEntity::all())
    {
        // The list of entities is not bound to one scene, so those of other scene managers are
        // passed over.
        if (entity->_getManager() != &scene)
            continue;
        fold(hash, size_t(entity->isVisible()));
        for (const Ogre::SubEntity* sub : entity->getSubEntities())
        {
            // The material's address stands for it, so assigning another material shows here, but
            // editing the same material in place does not; such an edit needs `markChanged`.
            fold(hash, reinterpret_cast<size_t>(sub->getMaterial().get()));
            fold(hash, size_t(sub->isVisible()));
        }
    }
    for (const auto& named : scene.getMovableObjects("Light"))
    {
        const auto* light = static_cast<const Ogre::Light*>(named.second);
        // Visibility takes bit 0, shadow casting bit 1 and the type the bits above: a visible,
        // shadow-casting light of type value 2 gives 1 + 2 + 8 = 11.
        fold(hash, size_t(light->isVisible()) | size_t(light->getCastShadows()) << 1 | size_t(light->getType()) << 2);
        const Ogre::ColourValue diffuse = light->getDiffuseColour();
        const Ogre::ColourValue specular = light->getSpecularColour();
        for (float value : {diffuse.r, diffuse.g, diffuse.b, specular.r, specular.g, specular.b,
                            light->getAttenuationRange(), light->getAttenuationConstant(),
                            light->getAttenuationLinear(), light->getAttenuationQuadric(), light->getPowerScale(),
                            light->getSpotlightInnerAngle().valueRadians(),
                            light->getSpotlightOuterAngle().valueRadians()})
            fold(hash, value);
    }
    return hash;
}

// The scene's and the renderer's settings that the picture shows: ambient light, fog, sky, shadows.
size_t settingsOf(Ogre::SceneManager& scene)
{
    size_t hash = 0;
    const Ogre::ColourValue ambient = scene.getAmbientLight();
    const Ogre::ColourValue fog = scene.getFogColour();
    for (float value : {ambient.r, ambient.g, ambient.b, fog.r, fog.g, fog.b, scene.getFogDensity(),
                        scene.getFogStart(), scene.getFogEnd()})
        fold(hash, value);
    // The fog mode fits below bit 4, so the sky flags above it do not overlap: mode 3 with a sky
    // box gives 3 + 16 = 19.
    fold(hash, size_t(scene.getFogMode()) | size_t(scene.isSkyBoxEnabled()) << 4 |
                   size_t(scene.isSkyDomeEnabled()) << 5 | size_t(scene.isSkyPlaneEnabled()) << 6);
    for (int value : {int(DeferredShadingSystem::shadowsEnabled), DeferredShadingSystem::directionalShadowResolution,
                      DeferredShadingSystem::spotShadowResolution, DeferredShadingSystem::pointShadowResolution,
                      DeferredShadingSystem::shadowCascadesCount, DeferredShadingSystem::shadowSamplesCount,
                      int(DeferredShadingSystem::shadowCascadesBlending)})
        fold(hash, size_t(value));
    return hash;
}

// OGRE keeps the nodes waiting for a transform update in their parent's set, up to the root, until the next
// render updates the graph; it has no public reader for that set.
struct PendingNodeUpdates : Ogre::Node
{
    // `mChildrenToUpdate` is protected in `Ogre::Node`, and a derived struct may name it. The
    // resulting member pointer belongs to `Ogre::Node` itself, so it works on a plain node and no
    // `PendingNodeUpdates` object is needed. The reference is to the node's live set, not a copy.
    static const std::set<Ogre::Node*>& of(const Ogre::Node& node) { return node.*(&PendingNodeUpdates::mChildrenToUpdate); }
};
}

void SceneViewRefresh::markChanged()
{
    changeMarked = true;
}

void SceneViewRefresh::reset()
{
    changeMarked = true;
    stateKept = false;
}

unsigned long SceneViewRefresh::renders()
{
    return renderCount;
}

bool SceneViewRefresh::State::operator==(const State& other) const
{
    // Compared exactly, without a tolerance: the smallest change of the lens renders again, which
    // costs a frame but leaves no stale picture.
    for (int i = 0; i < 6; ++i)
        if (cameraLens[i] != other.cameraLens[i])
            return false;
    return cameraPosition == other.cameraPosition && cameraOrientation == other.cameraOrientation &&
           target == other.target && targetWidth == other.targetWidth && targetHeight == other.targetHeight &&
           rootChildren == other.rootChildren && rootObjects == other.rootObjects &&
           objectCounts == other.objectCounts && lookHash == other.lookHash;
}

SceneViewRefresh::State SceneViewRefresh::read(Ogre::SceneManager* scene, const Ogre::Camera* camera,
                                               const Ogre::RenderTarget* target)
{
    // A null camera, target or scene leaves its fields at their defaults, so one that appears or
    // goes away normally shows as a difference.
    State state;
    if (camera)
    {
        state.cameraPosition = camera->getDerivedPosition();
        state.cameraOrientation = camera->getDerivedOrientation();
        state.cameraLens[0] = camera->getFOVy().valueRadians();
        state.cameraLens[1] = camera->getNearClipDistance();
        state.cameraLens[2] = camera->getFarClipDistance();
        state.cameraLens[3] = camera->getAspectRatio();
        state.cameraLens[4] = float(camera->getProjectionType());
        state.cameraLens[5] = camera->getOrthoWindowHeight();
    }
    // The kept pointer is only compared in later frames, not followed, so it may outlive the
    // target; the size is copied for the same reason.
    state.target = target;
    if (target)
    {
        state.targetWidth = target->getWidth();
        state.targetHeight = target->getHeight();
    }
    if (scene)
    {
        // Counts cover the root alone; changes deeper in the tree have to show through pending
        // updates, object counts or a mark.
        Ogre::SceneNode* root = scene->getRootSceneNode();
        state.rootChildren = root->numChildren();
        state.rootObjects = root->numAttachedObjects();
        // An object made and one destroyed in the same frame leave the counts alone, but the new one's attaching
        // marks its node.
        for (const auto& factory : Ogre::Root::getSingleton().getMovableObjectFactories())
            state.objectCounts.push_back(scene->getMovableObjects(factory.first).size());
        state.lookHash = lookOf(*scene);
        // Folded on top of the look's hash, so one number covers both and a change in either
        // alters it.
        fold(state.lookHash, settingsOf(*scene));
    }
    return state;
}

bool SceneViewRefresh::sceneGraphChanged(Ogre::SceneManager* scene)
{
    return scene && !PendingNodeUpdates::of(*scene->getRootSceneNode()).empty();
}

bool SceneViewRefresh::decide(Ogre::SceneManager* scene, const Ogre::Camera* camera, const Ogre::RenderTarget* target,
                              bool animated)
{
    const bool graphChanged = sceneGraphChanged(scene);
    State state = read(scene, camera, target);
    const bool render = animated || changeMarked || graphChanged || !stateKept || !(state == lastState);
    // Kept in frames without a render too, where it equals the old state, so it goes on describing
    // the picture in the texture.
    lastState = std::move(state);
    stateKept = true;
    // The mark is used up here, so a second call in the same frame could answer false. A mark set
    // after this point counts for the next frame.
    changeMarked = false;
    if (render)
        ++renderCount;
    return render;
}

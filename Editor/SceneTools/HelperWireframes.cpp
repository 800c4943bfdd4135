#include "Editor/SceneTools/HelperWireframes.h"

#include "Editor/SceneTools/RayPicker.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/SceneTools/SelectionOutlines.h"

#include "Engine/Core/NodeOrder.h"
#include "Engine/GUI/UIManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptGlobals.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreManualObject.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <cmath>
#include <functional>
#include <utility>

namespace HelperWireframes
{
namespace
{
const char* const EDITOR_GROUP = "Editor";

Ogre::ManualObject* beginLines(Ogre::SceneManager* sceneManager, const std::string& name, const char* material)
{
    Ogre::ManualObject* object = sceneManager->createManualObject(name);
    object->setCastShadows(false);
    object->begin(material, Ogre::RenderOperation::OT_LINE_LIST, EDITOR_GROUP);
    return object;
}

// Light and camera helpers keep their size in world units whatever the object's scale.
struct ScaleCompensation
{
    Ogre::Vector3 scale;
    Ogre::Vector3 operator()(const Ogre::Vector3& point) const { return point / scale; }
};

void addSegment(Ogre::ManualObject* object, const ScaleCompensation& compensate, const Ogre::Vector3& from,
                const Ogre::Vector3& to)
{
    object->position(compensate(from));
    object->position(compensate(to));
}

void buildMeshOutline(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node, Ogre::Entity* entity,
                      Ogre::SceneNode* helperNode)
{
    Ogre::ManualObject* object = sceneManager->createManualObject(helperName("WireframeObject_mesh_", node->getName()));
    object->setCastShadows(false);
    object->setQueryFlags(8);
    helperNode->attachObject(object);
    object->begin("WireframeMaterial", Ogre::RenderOperation::OT_TRIANGLE_LIST, EDITOR_GROUP);
    if (entity->getMesh())
    {
        const MeshOutline& outline = MeshOutlines::of(entity->getMesh());
        for (const Ogre::Vector3& corner : outline.positions)
            object->position(corner);
        for (uint32_t index : outline.triangles)
            object->index(index);
    }
    object->end();
}

void buildPointLight(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node, Ogre::Light* light,
                     Ogre::SceneNode* helperNode, const ScaleCompensation& compensate)
{
    const float r = light->getAttenuationRange();
    Ogre::ManualObject* object = beginLines(sceneManager, helperName("WireframeObject_pointLight_", node->getName()),
                                            "LineMaterialYellow_gizmo");
    forEachCircleSegment(35.0f,
                         [&](float a, float b)
                         {
                             addSegment(object, compensate, {r * std::cos(a), 0.0f, r * std::sin(a)},
                                        {r * std::cos(b), 0.0f, r * std::sin(b)});
                             addSegment(object, compensate, {0.0f, r * std::cos(a), r * std::sin(a)},
                                        {0.0f, r * std::cos(b), r * std::sin(b)});
                             addSegment(object, compensate, {r * std::cos(a), r * std::sin(a), 0.0f},
                                        {r * std::cos(b), r * std::sin(b), 0.0f});
                         });
    object->end();
    helperNode->attachObject(object);
}

void buildSpotLight(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node, Ogre::Light* light,
                    Ogre::SceneNode* helperNode, const ScaleCompensation& compensate)
{
    const float range = light->getAttenuationRange();
    // The outer angle is the cone's full opening, so its end circle at the range has range × tan(half angle).
    const float radius = range * std::tan(light->getSpotlightOuterAngle().valueRadians() * 0.5f);
    auto point = [&](float angle) { return Ogre::Vector3(radius * std::cos(angle), radius * std::sin(angle), -range); };
    Ogre::ManualObject* object =
        beginLines(sceneManager, helperName("WireframeObject_spotLight_", node->getName()), "LineMaterialYellow_gizmo");
    forEachCircleSegment(35.0f, [&](float a, float b) { addSegment(object, compensate, point(a), point(b)); });
    const float halfPi = Ogre::Math::HALF_PI;
    for (float angle : {-halfPi, 0.0f, halfPi, Ogre::Math::PI})
        addSegment(object, compensate, Ogre::Vector3::ZERO, point(angle));
    object->end();
    helperNode->attachObject(object);
}

void buildDirectionalLight(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node, Ogre::SceneNode* helperNode,
                           const ScaleCompensation& compensate)
{
    const float radius = 2.5f, length = 10.0f; // world units
    auto point = [&](float angle, float z)
    { return Ogre::Vector3(radius * std::cos(angle), radius * std::sin(angle), z); };
    Ogre::ManualObject* object =
        beginLines(sceneManager, helperName("WireframeObject_spotLight_", node->getName()), "LineMaterialYellow_gizmo");
    forEachCircleSegment(15.0f,
                         [&](float a, float b) { addSegment(object, compensate, point(a, 0.0f), point(b, 0.0f)); });
    const float pi = Ogre::Math::PI;
    for (float angle : {-pi / 2, 0.0f, pi / 2, pi, -pi / 4, pi / 4, 3 * pi / 4, -3 * pi / 4})
        addSegment(object, compensate, point(angle, 0.0f), point(angle, -length));
    object->end();
    helperNode->attachObject(object);
}

void buildCameraFrustum(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node, Ogre::Camera* camera,
                        Ogre::SceneNode* helperNode, const ScaleCompensation& compensate)
{
    const float n = camera->getNearClipDistance();
    const float f = camera->getFarClipDistance();
    const float t = std::tan(camera->getFOVy().valueRadians() * 0.5f);
    // The scene view's shape, not the camera's own aspect ratio: the frustum shows what the game view would.
    const Ogre::Vector2 screen = UIManager::getScreenSize(nullptr);
    const float aspect = screen.y != 0.0f ? screen.x / screen.y : 1.0f;
    const float nh = t * n, nw = nh * aspect, fh = t * f, fw = fh * aspect;
    const Ogre::Vector3 p1(-nw, -nh, -n), p2(-nw, nh, -n), p3(nw, nh, -n), p4(nw, -nh, -n);
    const Ogre::Vector3 f1(-fw, -fh, -f), f2(-fw, fh, -f), f3(fw, fh, -f), f4(fw, -fh, -f);
    Ogre::ManualObject* object =
        beginLines(sceneManager, helperName("WireframeObject_camera_", node->getName()), "LineMaterial_gizmo");
    const Ogre::Vector3 segments[][2] = {{p1, p2}, {p2, p3}, {p3, p4}, {p4, p1}, {f1, f2}, {f2, f3},
                                         {f3, f4}, {f4, f1}, {p1, f1}, {p2, f2}, {p4, f4}, {p3, f3}};
    for (const auto& segment : segments)
        addSegment(object, compensate, segment[0], segment[1]);
    object->end();
    helperNode->attachObject(object);
}

// The helpers of the node's first attached object; only the first counts.
void buildObjectHelper(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node, Ogre::SceneNode* helperNode)
{
    if (node->numAttachedObjects() == 0)
        return;
    Ogre::MovableObject* first = node->getAttachedObject(0);
    const std::string& type = first->getMovableType();
    const ScaleCompensation compensate{helperNode->_getDerivedScale()};
    if (type == "Entity")
        buildMeshOutline(sceneManager, node, static_cast<Ogre::Entity*>(first), helperNode);
    else if (type == "Light")
    {
        auto* light = static_cast<Ogre::Light*>(first);
        switch (light->getType())
        {
        case Ogre::Light::LT_POINT:
            buildPointLight(sceneManager, node, light, helperNode, compensate);
            break;
        case Ogre::Light::LT_DIRECTIONAL:
            buildDirectionalLight(sceneManager, node, helperNode, compensate);
            break;
        case Ogre::Light::LT_SPOTLIGHT:
            buildSpotLight(sceneManager, node, light, helperNode, compensate);
            break;
        }
    }
    else if (type == "Camera")
        buildCameraFrustum(sceneManager, node, static_cast<Ogre::Camera*>(first), helperNode, compensate);
}

// Helper nodes and their parts are never drawn over, though what lies below them is.
bool isHelperNamed(const Ogre::SceneNode* node)
{
    return node->getName().find("_gizmo") != std::string::npos;
}

// What a node may need drawn: its mesh outline, and whether it shows more than that (a light's or camera's shape,
// or its components').
struct NodeShows
{
    Ogre::Entity* entity = nullptr;
    bool ownHelpers = false;
};

NodeShows showsOf(Ogre::SceneNode* node)
{
    NodeShows shows;
    if (node->numAttachedObjects() > 0)
    {
        Ogre::MovableObject* first = node->getAttachedObject(0);
        const std::string& type = first->getMovableType();
        if (type == "Entity")
            shows.entity = static_cast<Ogre::Entity*>(first);
        else
            shows.ownHelpers = type == "Light" || type == "Camera";
    }
    if (!shows.ownHelpers)
    {
        const GameObject* object = asGameObject(node);
        shows.ownHelpers = object && !object->components.empty();
    }
    return shows;
}

void visitSubtree(Ogre::SceneNode* node, const std::function<bool(Ogre::SceneNode*)>& visit, bool& going)
{
    if (!going)
        return;
    going = visit(node);
    for (Ogre::Node* child : node->getChildren())
        visitSubtree(static_cast<Ogre::SceneNode*>(child), visit, going);
}

// Visits the selection's subtrees one after another, each in child order, until `visit` says to stop; a node under
// two selected nodes is visited for each. Helper-named nodes are visited too: the caller tests names last, after
// the cheaper tests, as a selection of thousands of plain objects needs no name read at all.
void forEachSubtreeNode(const std::vector<Ogre::SceneNode*>& selection,
                        const std::function<bool(Ogre::SceneNode*)>& visit)
{
    bool going = true;
    for (Ogre::SceneNode* selected : selection)
        visitSubtree(selected, visit, going);
}
}

bool isActive(const Ogre::SceneNode* node)
{
    const GameObject* object = asGameObject(node);
    return !object || object->active;
}

bool showsMoreThanAPoint(Ogre::SceneNode* node)
{
    const NodeShows shows = showsOf(node);
    return shows.entity || shows.ownHelpers;
}

Ogre::SceneNode* createHelperNode(Ogre::SceneNode* parent, const std::string& name)
{
    // Still a game object, since walks over the scene take every node for one; but scripts never see a helper, so
    // it goes without the managed twins that were most of its cost.
    NoManagedTwins guard;
    return parent->createChildSceneNode(name);
}

void forEachCircleSegment(float divisor, const std::function<void(float from, float to)>& segment)
{
    const float pi = 3.14159274f;
    const float step = pi / divisor;
    const float fullTurn = 2.0f * pi;
    for (float angle = 0.0f; angle <= fullTurn; angle += step)
        segment(angle, angle - step);
}

std::string helperName(const std::string& prefix, const std::string& nodeName, const std::string& suffix)
{
    // Seeded once: a generator of its own for each name asked the system for entropy every time. Main thread only.
    static boost::uuids::random_generator_mt19937 generator;
    return prefix + nodeName + "_" + boost::uuids::to_string(generator()) + suffix;
}

void destroy(Ogre::SceneManager* sceneManager, std::vector<Ogre::SceneNode*>& helperNodes)
{
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    for (Ogre::SceneNode* helper : helperNodes)
    {
        // The selected node's own children keep their order.
        NodeOrder::detach(helper);
        const std::vector<Ogre::Node*> children = helper->getChildren();
        for (Ogre::Node* childNode : children)
        {
            auto* child = static_cast<Ogre::SceneNode*>(childNode);
            const Ogre::SceneNode::ObjectMap objects = child->getAttachedObjects();
            for (Ogre::MovableObject* object : objects)
            {
                Ogre::MeshPtr mesh;
                if (object->getMovableType() == "Entity")
                    mesh = static_cast<Ogre::Entity*>(object)->getMesh();
                child->detachObject(object);
                sceneManager->destroyMovableObject(object);
                // The shapes' meshes were made for this helper alone.
                if (mesh)
                {
                    mesh->unload();
                    meshes.remove(mesh->getHandle());
                }
            }
        }
        const Ogre::SceneNode::ObjectMap objects = helper->getAttachedObjects();
        for (Ogre::MovableObject* object : objects)
        {
            helper->detachObject(object);
            sceneManager->destroyMovableObject(object);
        }
        // The engine keeps the editor's subtrees out of its node destruction, so the helper goes by OGRE's.
        helper->removeAndDestroyAllChildren();
        sceneManager->destroySceneNode(helper);
    }
    helperNodes.clear();
}

void build(Ogre::SceneManager* sceneManager, const std::vector<Ogre::SceneNode*>& selection,
           std::vector<Ogre::SceneNode*>& helperNodes, SelectionOutlines* outlines)
{
    if (outlines)
        outlines->drop();
    if (selection.empty())
        return;
    bool batched = false;
    if (outlines)
    {
        size_t active = 0;
        forEachSubtreeNode(selection,
                           [&active](Ogre::SceneNode* node)
                           {
                               if (isActive(node) && !isHelperNamed(node))
                                   ++active;
                               return active < LARGE_SELECTION_FROM;
                           });
        batched = active >= LARGE_SELECTION_FROM;
    }
    // Found first and built after: the walk must not meet the helper nodes it makes.
    std::vector<SelectionOutlines::Source> batch;
    std::vector<std::pair<Ogre::SceneNode*, Ogre::Entity*>> helped;
    forEachSubtreeNode(selection,
                       [&](Ogre::SceneNode* node)
                       {
                           if (!isActive(node))
                               return true;
                           const NodeShows shows = showsOf(node);
                           // A large selection outlines its meshes in one batch, and gives helper nodes only to
                           // what shows more.
                           Ogre::Entity* entity = batched ? shows.entity : nullptr;
                           const bool helperNode = !batched || shows.ownHelpers;
                           if ((!entity && !helperNode) || isHelperNamed(node))
                               return true;
                           if (entity)
                               batch.push_back({node, entity});
                           if (helperNode)
                               helped.emplace_back(node, entity);
                           return true;
                       });
    for (const auto& [node, entity] : helped)
    {
        const std::string name = helperName("WireframeObject_", node->getName());
        if (sceneManager->hasSceneNode(name))
            continue;
        Ogre::SceneNode* helper = createHelperNode(node, name);
        helperNodes.push_back(helper);
        if (!entity)
            buildObjectHelper(sceneManager, node, helper);
        buildComponentHelpers(sceneManager, node, helper);
    }
    if (batched)
        outlines->build(batch);
}
}

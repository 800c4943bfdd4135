/*
 * Builds the small scenes that scene tool tests work on, and reads back what a tool has added to
 * them. Each maker puts its object on a new node directly below the scene root and gives both the
 * same name, so a name can be used only once per scene. Boxes share a single cube mesh, and the
 * skeleton is assembled from empties that are moved from the root to their parent bone. The scene
 * manager owns the nodes handed out; callers must not delete them.
 */
#include "Editor/SceneTools/SceneFixtures.h"

#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreManualObject.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

namespace
{
const char* const CUBE_MESH = "SceneToolsTestCube.mesh";

Ogre::MeshPtr cubeMesh()
{
    // The mesh outlives the call in the mesh manager, and creating it again under the same name
    // would fail, so later boxes reuse it.
    if (Ogre::MeshPtr existing = Ogre::MeshManager::getSingleton().getByName(CUBE_MESH, "General"))
        return existing;
    Ogre::ManualObject builder("SceneToolsTestCubeBuilder");
    builder.begin("BaseWhite", Ogre::RenderOperation::OT_TRIANGLE_LIST, "General");
    // The bits of corner choose the sides: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5, binary
    // 101, is (0.5, -0.5, 0.5).
    for (int corner = 0; corner < 8; ++corner)
        builder.position(corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f);
    // Each face lists its corners anticlockwise as seen from outside, so both triangles cut from
    // it face outwards. A changed order would turn a side inwards and hide it from back-face
    // culling.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& face : faces)
    {
        builder.triangle(face[0], face[1], face[2]);
        builder.triangle(face[0], face[2], face[3]);
    }
    builder.end();
    return builder.convertToMesh(CUBE_MESH, "General");
}
}

Ogre::SceneNode* makeBox(Ogre::SceneManager* scene, const std::string& name)
{
    Ogre::Entity* entity = scene->createEntity(name, cubeMesh());
    entity->setQueryFlags(2);
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(name);
    node->attachObject(entity);
    return node;
}

Ogre::SceneNode* makeEmpty(Ogre::SceneManager* scene, const std::string& name)
{
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(name);
    // Ogre can create the type "Empty" only if a factory for it is registered, so the engine has
    // to be running before this is called.
    node->attachObject(scene->createMovableObject(name, "Empty"));
    return node;
}

Ogre::SceneNode* makeLight(Ogre::SceneManager* scene, const std::string& name, int ogreLightType)
{
    Ogre::Light* light = scene->createLight(name);
    // The number is cast unchecked, so it must be a value of Ogre's LightTypes.
    light->setType(Ogre::Light::LightTypes(ogreLightType));
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(name);
    node->attachObject(light);
    return node;
}

// Looks at direct children only, not deeper ones. A name shorter than the prefix does not match,
// and an empty prefix counts every child.
size_t countEditorChildren(const Ogre::SceneNode* node, const std::string& prefix)
{
    size_t count = 0;
    for (const Ogre::Node* child : node->getChildren())
        if (child->getName().compare(0, prefix.size(), prefix) == 0)
            ++count;
    return count;
}

// Returns the vertices in the object's local space, section after section in buffer order; indices
// are not followed, so a corner shared by several lines or triangles appears once per stored
// vertex.
std::vector<Ogre::Vector3> manualObjectPositions(Ogre::ManualObject* object)
{
    std::vector<Ogre::Vector3> points;
    for (size_t s = 0; s < object->getSections().size(); ++s)
    {
        const Ogre::VertexData* data = object->getSections()[s]->getRenderOperation()->vertexData;
        const Ogre::VertexElement* element = data->vertexDeclaration->findElementBySemantic(Ogre::VES_POSITION);
        Ogre::HardwareVertexBufferSharedPtr buffer = data->vertexBufferBinding->getBuffer(element->getSource());
        Ogre::HardwareBufferLockGuard lock(buffer, Ogre::HardwareBuffer::HBL_READ_ONLY);
        auto* vertex = static_cast<unsigned char*>(lock.pData);
        // The step is the size of the whole vertex, since normals or colours may lie between two
        // positions; the element then adds its own offset within the vertex.
        for (size_t i = 0; i < data->vertexCount; ++i, vertex += buffer->getVertexSize())
        {
            float* p = nullptr;
            element->baseVertexPointerToElement(vertex, &p);
            points.emplace_back(p[0], p[1], p[2]);
        }
    }
    return points;
}

// Returns the eleven bones in table order, which the ragdoll window test uses as slot order;
// reordering the table would put bones into the wrong slots. The feet and hands are created but
// not returned.
std::vector<Ogre::SceneNode*> makeSkeleton(Ogre::SceneManager* scene)
{
    const struct
    {
        const char* name;
        int parent; // index into this table; -1 for the scene root
        Ogre::Vector3 local;
    } bones[] = {
        {"Pelvis", -1, {0.0f, 1.0f, 0.0f}},     {"LeftHip", 0, {-0.1f, -0.1f, 0.0f}},
        {"LeftKnee", 1, {0.0f, -0.4f, 0.05f}},  {"RightHip", 0, {0.1f, -0.1f, 0.0f}},
        {"RightKnee", 3, {0.0f, -0.4f, 0.05f}}, {"LeftArm", 9, {-0.2f, 0.2f, 0.0f}},
        {"LeftElbow", 5, {-0.3f, 0.0f, 0.0f}},  {"RightArm", 9, {0.2f, 0.2f, 0.0f}},
        {"RightElbow", 7, {0.3f, 0.0f, 0.0f}},  {"MiddleSpine", 0, {0.0f, 0.3f, 0.0f}},
        {"Head", 9, {0.0f, 0.35f, 0.0f}},
    };
    // Sized in advance because the nodes are not created in index order: LeftArm, index 5, hangs
    // on MiddleSpine, index 9, which must exist by then.
    std::vector<Ogre::SceneNode*> nodes(11, nullptr);
    // Parents come first: the spine before the arms and the head.
    for (int index : {0, 1, 2, 3, 4, 9, 5, 6, 7, 8, 10})
    {
        const auto& bone = bones[index];
        Ogre::SceneNode* node = makeEmpty(scene, bone.name);
        if (bone.parent >= 0)
        {
            // makeEmpty has already hung the node on the root, and Ogre refuses to add a child
            // that still has a parent.
            scene->getRootSceneNode()->removeChild(node);
            nodes[size_t(bone.parent)]->addChild(node);
        }
        // Positions are relative to the parent bone, so heights add up: the head stands at 1.0 +
        // 0.3 + 0.35 = 1.65.
        node->setPosition(bone.local);
        nodes[size_t(index)] = node;
    }
    // Feet and hands below the last bones of the limbs.
    const struct
    {
        int bone;
        const char* name;
        Ogre::Vector3 local;
    } ends[] = {{2, "LeftFoot", {0.0f, -0.4f, 0.0f}},
                {4, "RightFoot", {0.0f, -0.4f, 0.0f}},
                {6, "LeftHand", {-0.25f, 0.0f, 0.0f}},
                {8, "RightHand", {0.25f, 0.0f, 0.0f}}};
    // These give the last limb bones a child to point at: LeftFoot ends up at height 1.0 - 0.1 -
    // 0.4 - 0.4 = 0.1.
    for (const auto& end : ends)
    {
        Ogre::SceneNode* node = makeEmpty(scene, end.name);
        scene->getRootSceneNode()->removeChild(node);
        nodes[size_t(end.bone)]->addChild(node);
        node->setPosition(end.local);
    }
    return nodes;
}

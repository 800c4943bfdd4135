/*
 * Casts rays at small meshes, icons and widgets built in code and checks which object the picker
 * answers with and how far away it is. The usual ray starts at z = 10 and runs towards -z, so a
 * surface at depth z is hit at distance 10 - z, which explains the expected numbers. The helpers
 * turn position and index lists into Ogre buffers and meshes, and the fixture's place() puts them
 * into the scene of a started engine. Since no frame is rendered, transforms and bounds are
 * updated by hand before a cast. Two tests also check the vertex and index lists that the picker
 * extracts from a mesh.
 */
#include "Editor/SceneTools/RayPicker.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIText.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreBillboardSet.h>
#include <OgreEntity.h>
#include <OgreHardwareBufferManager.h>
#include <OgreLight.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubMesh.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// A quad of side 2 at depth z, facing +z (its front side looks at a camera on +z).
std::vector<Ogre::Vector3> quadAt(float z, float x = 0)
{
    // The corners run anticlockwise seen from +z. For the triangle 0, 1, 2 the edges are (2, 0, 0)
    // and (0, 2, 0), whose cross product (0, 0, 4) points to +z; reversing the order would turn
    // the quad's back to the camera.
    return {{x - 1, -1, z}, {x + 1, -1, z}, {x + 1, 1, z}, {x - 1, 1, z}};
}

// Splits four consecutive vertices, starting at first, into two triangles of the same winding:
// first = 4 gives 4, 5, 6 and 4, 6, 7.
void addQuad(std::vector<uint16_t>& indices, uint16_t first)
{
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        indices.push_back(uint16_t(first + i));
}

// The caller hands the result to a mesh or submesh, which then owns and frees it.
Ogre::VertexData* makeVertexData(const std::vector<Ogre::Vector3>& positions)
{
    auto* data = new Ogre::VertexData();
    data->vertexCount = positions.size();
    data->vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    // The final argument asks for a shadow copy in main memory, which lets the CPU read back a
    // buffer that is otherwise write-only.
    Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        sizeof(float) * 3, positions.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
    // The vectors are copied as raw memory, which fits only while Ogre::Vector3 is three packed
    // floats, the 12-byte stride declared above.
    buffer->writeData(0, buffer->getSizeInBytes(), positions.data());
    data->vertexBufferBinding->setBinding(0, buffer);
    return data;
}

// Uploads the whole list but makes the submesh use just count indices from start on. Passing one
// list with different starts thus gives submeshes that must respect indexStart to be read
// correctly.
void setIndices(Ogre::SubMesh* submesh, const std::vector<uint16_t>& indices, size_t start, size_t count)
{
    Ogre::HardwareIndexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
        Ogre::HardwareIndexBuffer::IT_16BIT, indices.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
    buffer->writeData(0, buffer->getSizeInBytes(), indices.data());
    submesh->indexData->indexBuffer = buffer;
    submesh->indexData->indexStart = start;
    submesh->indexData->indexCount = count;
}

// One submesh over its own vertices; the bounds hold every vertex.
Ogre::MeshPtr makeMesh(const std::string& name, const std::vector<Ogre::Vector3>& positions,
                       const std::vector<uint16_t>& indices)
{
    // place() looks the mesh up by name in this same "Assets" group, so the two must agree.
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(name, "Assets");
    Ogre::SubMesh* submesh = mesh->createSubMesh();
    submesh->useSharedVertices = false;
    submesh->vertexData = makeVertexData(positions);
    setIndices(submesh, indices, 0, indices.size());
    Ogre::AxisAlignedBox box;
    for (const Ogre::Vector3& p : positions)
        box.merge(p);
    // A manual mesh does not work out its own bounds. Left empty, the entity's box would never be
    // crossed by a ray and its triangles would not come into question.
    mesh->_setBounds(box);
    mesh->_setBoundingSphereRadius(box.getHalfSize().length() * 2);
    mesh->load();
    return mesh;
}

class RayPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
        // scene being set.
        ASSERT_TRUE(host.start()) << host.error;
        scene = engine.getSceneManager();
    }

    Ogre::Entity* place(const std::string& name, const Ogre::MeshPtr& mesh, const Ogre::Vector3& position,
                        Ogre::SceneNode* parent = nullptr, uint32_t queryFlags = 2)
    {
        // The name serves both the entity and its node, so it must be unused in the scene for
        // either kind.
        Ogre::Entity* entity = scene->createEntity(name, mesh->getName(), "Assets");
        entity->setQueryFlags(queryFlags);
        Ogre::SceneNode* node = (parent ? parent : scene->getRootSceneNode())->createChildSceneNode(name);
        node->setPosition(position);
        node->attachObject(entity);
        // Brings the node's derived transform and world bounds up to date now, as no rendered
        // frame will do it before the cast.
        node->_update(true, false);
        return entity;
    }

    // The order of these members matters: host is built from project's path, and being declared
    // later it is also destroyed first.
    TempFolder project{"orvik-picking"};
    EngineTestHost host{project.path()};
    Ogre::SceneManager* scene = nullptr;
    // Down the z axis from z = 10.
    const Ogre::Ray ray{Ogre::Vector3(0, 0, 10), Ogre::Vector3::NEGATIVE_UNIT_Z};
};
}

// Both quads belong to one entity, so the picker has to compare its triangles instead of stopping
// at the first that is hit: the far quad lies at distance 12, the near one at 9.
TEST_F(RayPickerTest, theNearestTriangleOfAnEntityCountsNotItsFirstHitInIndexOrder)
{
    // The far quad comes first in the index list, the near one second.
    std::vector<Ogre::Vector3> positions = quadAt(-2);
    const std::vector<Ogre::Vector3> nearQuad = quadAt(1);
    positions.insert(positions.end(), nearQuad.begin(), nearQuad.end());
    std::vector<uint16_t> indices;
    addQuad(indices, 0);
    addQuad(indices, 4);
    Ogre::Entity* slab = place("Slab", makeMesh("Test/Slab", positions, indices), Ogre::Vector3::ZERO);

    RayPicker picker(scene, nullptr);
    // distance is read as well as written by raycast: a negative value sets no limit, while a
    // value of 0 or more would be a hit already found that a new one has to beat.
    float distance = -1;
    EXPECT_EQ(slab, picker.raycast(ray, distance));
    EXPECT_FLOAT_EQ(9.0f, distance);
}

TEST_F(RayPickerTest, entitiesAreHitAtTheirFrontTrianglesAndHelpersAndBoxesWithoutTrianglesAreMissed)
{
    std::vector<uint16_t> quad;
    addQuad(quad, 0);
    // A triangle whose bounds cross the ray while the triangle itself lies beside it.
    const std::vector<Ogre::Vector3> beside = {{0.5f, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // The fourth position belongs to no triangle; it only widens the box to x = -1. The ray at x =
    // 0 therefore enters the box but passes the triangle, which starts at x = 0.5.
    const std::vector<uint16_t> besideTriangle = {0, 1, 2};
    // A quad seen from behind: its front faces -z.
    const std::vector<uint16_t> backwards = {0, 2, 1, 0, 3, 2};

    const struct
    {
        const char* name;
        std::vector<Ogre::Vector3> nearPositions;
        std::vector<uint16_t> nearIndices;
        uint32_t nearFlags;
        const char* expected; // the entity hit
        // Measured from z = 10: 8 to the near quad at z = 2, and 13 to the far quad at z = -3.
        float distance;
    } cases[] = {
        {"the nearer of two entities", quadAt(2), quad, 2, "Near", 8},
        {"bounds crossed, triangle missed: the next entity", beside, besideTriangle, 2, "Far", 13},
        {"a triangle seen from behind: the next entity", quadAt(2), backwards, 2, "Far", 13},
        {"a helper (query flags 8) in front: the entity behind it", quadAt(2), quad, 8, "Far", 13},
    };
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Ogre rejects a second manual mesh under a name already in use, so each round gets names
        // of its own.
        const std::string suffix = std::to_string(round++);
        Ogre::Entity* nearEntity =
            place("Near" + suffix, makeMesh("Test/Near" + suffix, c.nearPositions, c.nearIndices), Ogre::Vector3::ZERO,
                  nullptr, c.nearFlags);
        Ogre::Entity* farEntity =
            place("Far" + suffix, makeMesh("Test/Far" + suffix, quadAt(-3), quad), Ogre::Vector3::ZERO);
        RayPicker picker(scene, nullptr);
        float distance = -1;
        Ogre::MovableObject* hit = picker.raycast(ray, distance);
        EXPECT_EQ(std::string(c.expected) == "Near" ? static_cast<Ogre::MovableObject*>(nearEntity) : farEntity, hit);
        EXPECT_FLOAT_EQ(c.distance, distance);
        // Both nodes must go, or the next round's ray would meet them too; the empty-scene check
        // after the loop depends on it as well.
        engine.destroySceneNode(nearEntity->getParentSceneNode());
        engine.destroySceneNode(farEntity->getParentSceneNode());
    }

    RayPicker picker(scene, nullptr);
    float distance = -1;
    EXPECT_EQ(nullptr, picker.raycast(ray, distance)) << "an empty scene";
    EXPECT_FLOAT_EQ(-1, distance);
}

// The ray meets the icon, yet the lamp is the expected answer. The icon is named after the lamp
// with "_gizmo" added and hangs on a child of the lamp's node.
TEST_F(RayPickerTest, anIconBillboardAnswersWithTheObjectItStandsFor)
{
    Ogre::Light* lamp = scene->createLight("Lamp");
    Ogre::SceneNode* lampNode = scene->getRootSceneNode()->createChildSceneNode("Lamp");
    lampNode->attachObject(lamp);
    Ogre::BillboardSet* icon = scene->createBillboardSet("Lamp_gizmo");
    icon->createBillboard(Ogre::Vector3::ZERO);
    icon->setDefaultDimensions(1, 1);
    icon->setQueryFlags(2);
    lampNode->createChildSceneNode("Lamp_gizmo")->attachObject(icon);
    // The order matters: first the icon's local box, then the node transforms, then the cached
    // world box that is derived from both.
    icon->_updateBounds();
    lampNode->_update(true, false);
    icon->getWorldBoundingBox(true);

    RayPicker picker(scene, nullptr);
    float distance = -1;
    EXPECT_EQ(lamp, picker.raycast(ray, distance));
    // The icon is hit at its box, not at a triangle, so only a range is asked for: the near face
    // may lie anywhere above z = 0 and up to z = 1.
    EXPECT_GE(distance, 9.0f) << "the distance of the icon's bounds";
    EXPECT_LT(distance, 10.0f);
}

// Along the ray stand the helper at distance 6, its child at 7, the moving entity at 8 and the
// wall at 11, so each wrongly accepted object would come before the right one.
TEST_F(RayPickerTest, entityCastsPassOverEditorSubtreesFarAndNonStaticEntities)
{
    std::vector<uint16_t> quad;
    addQuad(quad, 0);
    const Ogre::MeshPtr mesh = makeMesh("Test/Quad", quadAt(0), quad);
    // A helper with its own entity nearest, and a child of it behind that.
    Ogre::SceneNode* helper = place("Outline_gizmo", mesh, Ogre::Vector3(0, 0, 4))->getParentSceneNode();
    // The position is relative to the helper's node at z = 4, so this entity stands at z = 3 in
    // the world. Its own name has no "_gizmo"; only its place below the helper rules it out.
    place("InsideHelper", mesh, Ogre::Vector3(0, 0, -1), helper);
    Ogre::Entity* moving = place("Moving", mesh, Ogre::Vector3(0, 0, 2));
    Ogre::Entity* wall = place("Wall", mesh, Ogre::Vector3(0, 0, -1));
    asGameObject(wall->getParentSceneNode())->lightmapStatic = true;
    scene->getRootSceneNode()->_update(true, false);

    RayPicker picker(scene, nullptr);
    float distance = 123;
    EXPECT_EQ(moving, picker.raycastEntities(ray, distance, 100, false)) << "helpers and what hangs below them skipped";
    EXPECT_FLOAT_EQ(8, distance);
    // distance still holds 8 from the cast before, and the wall at 11 is returned all the same:
    // here the reach argument limits the cast, not the incoming distance.
    EXPECT_EQ(wall, picker.raycastEntities(ray, distance, 100, true)) << "only lightmap-static entities";
    EXPECT_FLOAT_EQ(11, distance);
    distance = 123;
    // A reach of 7 ends short of the moving entity at 8.
    EXPECT_EQ(nullptr, picker.raycastEntities(ray, distance, 7, false)) << "everything beyond the reach";
    EXPECT_FLOAT_EQ(123, distance) << "a miss leaves the distance alone";
}

// Checks the flattened form of a mesh: one vertex list in world space and one index list into it,
// whatever mix of shared and own vertices the submeshes use.
TEST_F(RayPickerTest, meshInformationPlacesTheVerticesAndOffsetsEachSubmeshsIndicesFromItsStart)
{
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual("Test/Parts", "Assets");
    // Two submeshes on shared vertices, the second reading its indices from index 3 on; a third with its own.
    mesh->sharedVertexData = makeVertexData({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    const std::vector<uint16_t> shared = {0, 1, 2, 1, 2, 3};
    Ogre::SubMesh* first = mesh->createSubMesh();
    first->useSharedVertices = true;
    setIndices(first, shared, 0, 3);
    Ogre::SubMesh* second = mesh->createSubMesh();
    second->useSharedVertices = true;
    setIndices(second, shared, 3, 3);
    Ogre::SubMesh* own = mesh->createSubMesh();
    own->useSharedVertices = false;
    own->vertexData = makeVertexData({{2, 0, 0}, {2, 1, 0}, {2, 0, 1}});
    setIndices(own, {2, 1, 0}, 0, 3);
    // Loaded, so that the mesh manager's clean-up unloads its parts.
    mesh->load();

    std::vector<Ogre::Vector3> vertices;
    std::vector<uint32_t> indices;
    // Scale, then turn 90 degrees about y, then move.
    const Ogre::Quaternion turn(Ogre::Degree(90), Ogre::Vector3::UNIT_Y);
    RayPicker::getMeshInformation(mesh.get(), vertices, indices, Ogre::Vector3(10, 0, 0), turn, Ogre::Vector3(2, 3, 4));
    // The four shared vertices appear once although two submeshes use them; the third submesh adds
    // its three.
    ASSERT_EQ(7u, vertices.size());
    // The first two submeshes index the shared block at 0 unchanged. The third one's vertices
    // follow at 4, so its 2, 1, 0 become 6, 5, 4.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 1, 2, 3, 6, 5, 4}), indices);
    // For example (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and moved to (10, 0, -2).
    // Any other order of the three steps would give different points.
    const Ogre::Vector3 expected[] = {{10, 0, 0},  {10, 0, -2}, {10, 3, 0}, {14, 0, 0},
                                      {10, 0, -4}, {10, 3, -4}, {14, 0, -4}};
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_NEAR(expected[i].x, vertices[i].x, 1e-5f) << i;
        EXPECT_NEAR(expected[i].y, vertices[i].y, 1e-5f) << i;
        EXPECT_NEAR(expected[i].z, vertices[i].z, 1e-5f) << i;
    }
}

namespace
{
// A widget of the given kind on its own node, drawn as the quads (each facing +z), in the order given.
template <typename Widget>
Widget* placeWidget(Ogre::SceneManager* scene, const std::string& name, const std::vector<float>& depths)
{
    // The caller owns the widget and has to give it to removeWidget, since the scene manager did
    // not create it.
    auto* widget = new Widget(name);
    widget->setQueryFlags(2);
    widget->clear(); // only the test's quads: not the widget's own quad and bounds
    widget->begin("BaseWhiteNoLighting", Ogre::RenderOperation::OT_TRIANGLE_LIST, "General");
    // The quads share one section, so each one's indices start four vertices after the last:
    // depths {-2, 1} use vertices 0 to 3 for the far quad and 4 to 7 for the near one.
    uint32_t first = 0;
    for (float z : depths)
    {
        for (const Ogre::Vector3& corner : quadAt(z))
            widget->position(corner);
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            widget->index(first + i);
        first += 4;
    }
    widget->end();
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(name);
    node->attachObject(widget);
    node->_update(true, false);
    return widget;
}

// The node is fetched before detaching, because a detached object no longer has a parent. The
// widget leaves the node before either is destroyed, so neither is left pointing to the other.
void removeWidget(Ogre::SceneManager* scene, Ogre::MovableObject* widget)
{
    Ogre::SceneNode* node = widget->getParentSceneNode();
    node->detachObject(widget);
    scene->destroySceneNode(node);
    delete widget;
}
}

TEST_F(RayPickerTest, widgetsAreHitAtTheirNearestFrontTriangleAndLeaveNoMeshBehind)
{
    RayPicker picker(scene, nullptr);
    // Comes from the other side, so it meets the backs of the quads, which face +z.
    const Ogre::Ray fromBehind(Ogre::Vector3(0, 0, -10), Ogre::Vector3::UNIT_Z);
    // Each widget kind: its far quad first in index order, then its near one; every triangle counts.
    const struct
    {
        const char* kind;
        // Hides the widget's type behind a common signature, so that one loop can run the three
        // template instances.
        std::function<Ogre::MovableObject*(const std::string&)> place;
    } kinds[] = {
        {"UIButton", [&](const std::string& name) { return placeWidget<UIButton>(scene, name, {-2, 1}); }},
        {"UIText", [&](const std::string& name) { return placeWidget<UIText>(scene, name, {-2, 1}); }},
        {"UIImage", [&](const std::string& name) { return placeWidget<UIImage>(scene, name, {-2, 1}); }},
    };
    for (const auto& entry : kinds)
    {
        const std::string name = std::string("Test/") + entry.kind;
        Ogre::MovableObject* widget = entry.place(name);
        ASSERT_EQ(entry.kind, widget->getMovableType());
        for (int round = 0; round < 2; ++round) // the mesh made for the test is gone, so a second cast works too
        {
            float distance = -1;
            EXPECT_EQ(widget, picker.raycast(ray, distance)) << entry.kind << " round " << round;
            EXPECT_FLOAT_EQ(9.0f, distance) << entry.kind;
            EXPECT_FALSE(Ogre::MeshManager::getSingleton().resourceExists(name, "Assets"))
                << entry.kind << ": the converted mesh is removed";
        }
        // A nearer hit found before stays; from behind, every triangle turns its back.
        float distance = 5;
        // The widget's nearest quad is at 9, farther than the 5 passed in, so the answer is null
        // and the 5 is kept.
        EXPECT_EQ(nullptr, picker.raycast(ray, distance)) << entry.kind;
        EXPECT_FLOAT_EQ(5.0f, distance) << entry.kind;
        distance = -1;
        EXPECT_EQ(nullptr, picker.raycast(fromBehind, distance)) << entry.kind;
        EXPECT_FLOAT_EQ(-1.0f, distance) << entry.kind;
        removeWidget(scene, widget);
    }

    // A widget in front of an entity wins, one behind it loses.
    Ogre::Entity* wall = place("Wall", makeMesh("Test/Wall", quadAt(0), {0, 1, 2, 0, 2, 3}), Ogre::Vector3::ZERO);
    UIButton* front = placeWidget<UIButton>(scene, "Test/Front", {3});
    float distance = -1;
    EXPECT_EQ(front, picker.raycast(ray, distance));
    EXPECT_FLOAT_EQ(7.0f, distance);
    removeWidget(scene, front);
    UIImage* back = placeWidget<UIImage>(scene, "Test/Back", {-3});
    distance = -1;
    EXPECT_EQ(wall, picker.raycast(ray, distance));
    EXPECT_FLOAT_EQ(10.0f, distance);
    removeWidget(scene, back);
}

TEST_F(RayPickerTest, thirtyTwoBitIndicesReachVerticesBeyondTheSixteenBitRange)
{
    // Far beyond 65,535 vertices; the only triangle on the ray uses the last three, 70,000 to 70,002.
    const size_t count = 70003;
    // The filler vertices sit far off the ray. An index cut to 16 bits lands on one of them: 70000
    // becomes 4464, at (50, 50, 50), and the hit would be lost.
    std::vector<Ogre::Vector3> positions(count, Ogre::Vector3(50, 50, 50));
    positions[70000] = {-1, -1, 1};
    positions[70001] = {1, -1, 1};
    positions[70002] = {0, 1, 1};
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual("Test/Wide", "Assets");
    Ogre::SubMesh* wide = mesh->createSubMesh();
    wide->useSharedVertices = false;
    wide->vertexData = makeVertexData(positions);
    // Three indices before the submesh's start are not its own.
    const std::vector<uint32_t> wideIndices = {1, 2, 3, 70000, 70001, 70002};
    Ogre::HardwareIndexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
        Ogre::HardwareIndexBuffer::IT_32BIT, wideIndices.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
    buffer->writeData(0, buffer->getSizeInBytes(), wideIndices.data());
    wide->indexData->indexBuffer = buffer;
    // Counted in indices, not bytes: 3 skips 12 bytes of this 32-bit buffer.
    wide->indexData->indexStart = 3;
    wide->indexData->indexCount = 3;
    // A 16-bit submesh after it is offset past all of the wide one's vertices.
    Ogre::SubMesh* narrow = mesh->createSubMesh();
    narrow->useSharedVertices = false;
    narrow->vertexData = makeVertexData({{2, 0, 0}, {3, 0, 0}, {2, 1, 0}});
    setIndices(narrow, {2, 1, 0}, 0, 3);
    // The bounds are given directly: the box holds the vertices of both submeshes and is crossed
    // by the ray at x = 0, y = 0.
    mesh->_setBounds(Ogre::AxisAlignedBox(-1, -1, 0, 50, 50, 50));
    mesh->_setBoundingSphereRadius(100);
    mesh->load();

    std::vector<Ogre::Vector3> vertices;
    std::vector<uint32_t> indices;
    RayPicker::getMeshInformation(mesh.get(), vertices, indices, Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY,
                                  Ogre::Vector3::UNIT_SCALE);
    ASSERT_EQ(count + 3, vertices.size());
    // The wide submesh keeps its numbers, as its vertices come first. The narrow one is shifted by
    // 70003, so 2, 1, 0 become 70005, 70004, 70003.
    EXPECT_EQ((std::vector<uint32_t>{70000, 70001, 70002, 70005, 70004, 70003}), indices);
    EXPECT_EQ(Ogre::Vector3(0, 1, 1), vertices[70002]);
    EXPECT_EQ(Ogre::Vector3(2, 1, 0), vertices[70005]);

    // The picker finds that triangle, which 16-bit reading would miss.
    Ogre::Entity* entity = place("Wide", mesh, Ogre::Vector3::ZERO);
    RayPicker picker(scene, nullptr);
    float distance = -1;
    EXPECT_EQ(entity, picker.raycast(ray, distance));
    EXPECT_FLOAT_EQ(9.0f, distance);
    // Set back to no limit, so that the 9 from the first cast cannot pass for the result of the
    // second.
    distance = -1;
    EXPECT_EQ(entity, picker.raycastEntities(ray, distance, 100, false));
    EXPECT_FLOAT_EQ(9.0f, distance);
}

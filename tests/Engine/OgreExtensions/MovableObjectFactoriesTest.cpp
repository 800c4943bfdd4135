/*
 * Starts a real engine for each test and checks how its movable objects are made, listed,
 * destroyed and sorted into UI, editor, user and gizmo kinds. The tests work on the scene manager
 * that the host brings up, so nothing in them may run before the host has started. Creation and
 * lifetime tests compare the engine's own bookkeeping with the scene's maps after each change.
 * Classification tests walk tables of inputs and expected answers, with near misses next to the
 * matches.
 */
#include "Engine/Services/Engine.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/OgreExtensions/EngineEntity.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/MovableObjectFactories.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreMeshManager.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
class ObjectKinds : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can use the scene manager
    // without checking that the engine started.
    void SetUp() override { ASSERT_TRUE(host.start()) << host.error; }

    // Must stay declared before the host, whose initializer reads this folder's path. Destruction
    // runs in reverse, so the host goes while the folder object still exists.
    TempFolder project{"orvik-kinds"};
    EngineTestHost host{project.path()};
};

TEST_F(ObjectKinds, theFactoriesMakeTheEnginesKinds)
{
    for (const char* type : {"Empty", "UIButton", "UIText", "UIImage", "UICanvas"})
    {
        // The type string selects the factory, and Ogre throws when none is registered under it.
        // Prefixing the type keeps names distinct, as in "MadeUIText".
        Ogre::MovableObject* object = engine.sceneManager->createMovableObject(std::string("Made") + type, type);
        EXPECT_EQ(object->getMovableType(), type);
    }
}

// The list of live entities that per-frame walks read holds the scene's entities, whatever order they go in.
TEST_F(ObjectKinds, theListOfEntitiesHoldsExactlyTheLiveOnes)
{
    Ogre::SceneManager* scene = engine.sceneManager;
    // The entity list is not tied to one scene, hence the filter by manager. Both lambdas store
    // base pointers so that their sets compare by the same address.
    const auto listed = [scene]
    {
        std::set<const Ogre::MovableObject*> objects;
        for (const EngineEntity* entity : EngineEntity::all())
            if (entity->_getManager() == scene)
            {
                // A set would silently swallow a duplicate, so the insert result is what reveals
                // an entity listed twice.
                EXPECT_TRUE(objects.insert(entity).second) << entity->getName() << " is listed twice";
            }
        return objects;
    };
    const auto inScene = [scene]
    {
        std::set<const Ogre::MovableObject*> objects;
        for (const auto& named : scene->getMovableObjects("Entity"))
            objects.insert(named.second);
        return objects;
    };
    for (int i = 0; i < 6; ++i)
        scene->createEntity("Listed" + std::to_string(i), Ogre::SceneManager::PT_CUBE);
    EXPECT_EQ(inScene(), listed());
    // The first, a middle one and the last, so that the list's ends and its inside all close up.
    for (const char* name : {"Listed0", "Listed3", "Listed5"})
    {
        SCOPED_TRACE(name);
        // Taking out 0, 3 and 5 leaves 1, 2 and 4, and the comparison runs after every removal, so
        // a wrong list is caught at the step that caused it.
        scene->destroyEntity(name);
        EXPECT_EQ(inScene(), listed());
    }
    // Cloning creates an entity without a direct createEntity call in the test; the copy must be
    // listed too.
    scene->getEntity("Listed1")->clone("Listed1Copy");
    EXPECT_EQ(inScene(), listed());
    scene->destroyAllEntities();
    EXPECT_TRUE(listed().empty());
}

TEST_F(ObjectKinds, aSceneHasOneCanvasFiledOnceAndDestroyingItClearsTheRegistry)
{
    // Held by reference, so the later size checks see the scene's current map rather than a
    // snapshot.
    const Ogre::SceneManager::MovableObjectMap& filed = engine.sceneManager->getMovableObjects("UICanvas");
    Ogre::MovableObject* first = engine.sceneManager->createMovableObject("Canvas", "UICanvas");
    Ogre::MovableObject* second = engine.sceneManager->createMovableObject("Canvas2", "UICanvas");
    EXPECT_EQ(first, second) << "the second creation returns the scene's canvas";
    EXPECT_EQ(canvasRegistry[engine.sceneManager], first);
    ASSERT_EQ(filed.size(), 1u) << "the canvas is filed under one name";
    EXPECT_EQ(filed.begin()->first, "Canvas2");
    // Ogre destroys an object by looking up its own name and type. Had the canvas kept the name
    // "Canvas" while filed under "Canvas2", the destroy call below would miss the entry.
    EXPECT_EQ(first->getName(), "Canvas2") << "the name it is filed under";

    engine.sceneManager->destroyMovableObject(first);
    // From here on, first is dangling and must not be dereferenced.
    EXPECT_EQ(canvasRegistry[engine.sceneManager], nullptr);
    EXPECT_TRUE(filed.empty()) << "no entry is left pointing at the freed canvas";

    // A new canvas may land at the freed address: it stays the scene's canvas until the scene is emptied.
    Ogre::MovableObject* third = engine.sceneManager->createMovableObject("Canvas3", "UICanvas");
    EXPECT_EQ(canvasRegistry[engine.sceneManager], third);
    EXPECT_EQ(filed.size(), 1u);
    // Emptying the scene in bulk must clear the registry just as destroying the single canvas
    // does.
    engine.sceneManager->destroyAllMovableObjects();
    EXPECT_EQ(canvasRegistry[engine.sceneManager], nullptr);
}

// Every widget is a UI object, but the canvas is a UI object that is not a widget.
TEST_F(ObjectKinds, uiTestsSingleOutWidgetsAndCanvases)
{
    struct Case
    {
        const char* type;
        bool uiObject;
        bool uiWidget;
    };
    for (const Case& c : {Case{"UICanvas", true, false}, Case{"UIButton", true, true}, Case{"UIText", true, true},
                          Case{"UIImage", true, true}, Case{"Empty", false, false}})
    {
        Ogre::MovableObject* object = engine.sceneManager->createMovableObject(std::string("Kind") + c.type, c.type);
        EXPECT_EQ(Engine::isUIObject(object), c.uiObject) << c.type;
        EXPECT_EQ(Engine::isUIWidget(object), c.uiWidget) << c.type;
    }
    EXPECT_FALSE(Engine::isUIObject(engine.sceneManager->createCamera("KindCamera")));
}

TEST_F(ObjectKinds, editorObjectsAreKnownByTheirNodeName)
{
    struct Case
    {
        const char* name;
        bool editorObject;
    };
    // The near misses pin the rule down: "EditorGrid_2" matches but "EditorGrid_3" does not, so a
    // prefix test would be too wide. "a_gizmo_b" matches with the marker mid-name, and
    // "editorgrid" fails on case.
    const Case cases[] = {
        {"Gizmo", true},          {"EditorGrid", true},         {"EditorGrid_2", true},
        {"EditorGrid_3", false},  {"EditorCamera", true},       {"SelectionRoot_gizmo", true},
        {"SelectionBox_node_gizmo", true}, {"move_widget_xz", true}, {"rot_widget_y", true},
        {"scl_widget_xyz", true}, {"scl_widget_w", false},       {"terrainBrushNode_gizmo", true},
        {"a_gizmo_b", true},      {"editorgrid", false},        {"Player", false},
    };
    for (const Case& c : cases)
    {
        Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode(c.name);
        // The alias contradicts the expected answer: the node "Gizmo" is aliased "Player", and the
        // node "Player" is aliased "EditorGrid". Code that consulted the alias would fail on both.
        asGameObject(node)->setAlias(c.editorObject ? "Player" : "EditorGrid"); // only the name counts
        EXPECT_EQ(Engine::isEditorObject(node), c.editorObject) << c.name;
    }
    // A node created without a name gets a generated one from Ogre, which must not match any
    // editor pattern.
    EXPECT_FALSE(Engine::isEditorObject(engine.sceneManager->getRootSceneNode()->createChildSceneNode()));
}

TEST_F(ObjectKinds, userObjectsAreTheNodesUnderTheRootOutsideEveryEditorAndEngineSubtree)
{
    Ogre::SceneNode* root = engine.sceneManager->getRootSceneNode();
    Ogre::SceneNode* paging = root->createChildSceneNode("PagedGeometry_root_grass");
    // This flag makes the paging root count as an editor object although its name is not among the
    // editor names tested above.
    asGameObject(paging)->engineOwned = true;
    Ogre::SceneNode* page = paging->createChildSceneNode("PagedGeometry_grass_page_0");
    Ogre::SceneNode* grid = root->createChildSceneNode("EditorGrid");
    Ogre::SceneNode* player = root->createChildSceneNode("Player");
    Ogre::SceneNode* hand = player->createChildSceneNode("Hand");
    Ogre::SceneNode* detached = engine.sceneManager->createSceneNode("Detached");
    // The page carries no flag and is no editor object itself, yet its flagged parent keeps it
    // from being a user object. The hand counts through the player, while the detached node, which
    // has no path to the root, and the root itself do not.
    const struct
    {
        Ogre::SceneNode* node;
        bool editorObject;
        bool userObject;
    } cases[] = {
        {paging, true, false}, {page, false, false},    {grid, true, false},      {player, false, true},
        {hand, false, true},   {detached, false, false}, {root, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.editorObject, Engine::isEditorObject(c.node)) << c.node->getName();
        EXPECT_EQ(c.userObject, Engine::isUserObject(c.node)) << c.node->getName();
    }
    EXPECT_FALSE(Engine::isUserObject(nullptr));
    engine.sceneManager->destroySceneNode(detached);
}

TEST_F(ObjectKinds, gizmoMeshesAreKnownByTheirExactName)
{
    struct Case
    {
        const char* name;
        bool gizmo;
    };
    // The last three fail on letter case, on one trailing character and on an unrelated name, so
    // neither a caseless nor a prefix comparison would pass.
    for (const Case& c : {Case{"Gizmo/arrow.mesh", true}, Case{"Gizmo/plane.mesh", true},
                          Case{"Gizmo/circle.mesh", true}, Case{"Gizmo/scale.mesh", true},
                          Case{"Gizmo/cube.mesh", true}, Case{"gizmo/arrow.mesh", false},
                          Case{"Gizmo/arrow.mesh2", false}, Case{"Tree.mesh", false}})
    {
        // A manual mesh needs no file on disk; only its name matters here.
        Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(c.name, "General");
        EXPECT_EQ(Engine::isGizmoMesh(mesh.get()), c.gizmo) << c.name;
    }
}
}

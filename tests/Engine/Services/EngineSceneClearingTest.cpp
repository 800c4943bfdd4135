/*
 * Builds small scenes in a running engine and checks what is left after the engine clears the
 * scene, destroys one node, restores materials or releases script objects. Node names steer much
 * of the outcome: nodes with editor names survive together with their children, while ordinary
 * nodes go with their attached objects. Meshes, skeletons, materials and animations live in OGRE
 * managers outside the node tree, so the tests look them up there by name afterwards instead of
 * following pointers into destroyed nodes. The fixture starts the engine without project
 * resources, and each test makes its meshes in code.
 */
#include "Engine/Components/AnimationList.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/LoadAnimation.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreAnimation.h>
#include <OgreAnimationState.h>
#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreMaterialManager.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreBone.h>
#include <OgreNameGenerator.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSkeletonInstance.h>
#include <OgreSkeletonManager.h>
#include <OgreSubEntity.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A one by one plane facing up. The up vector of the texture has to differ from the plane's
// normal, hence Z beside a Y normal. OGRE refuses a second mesh of the same name in the group, so
// a test that needs the mesh again passes its name or pointer.
Ogre::MeshPtr planeMesh(const std::string& name)
{
    return Ogre::MeshManager::getSingleton().createPlane(name, "General", Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), 1,
                                                         1, 1, 1, true, 1, 1, 1, Ogre::Vector3::UNIT_Z);
}

// A plane whose entities get a skeleton instance of the one-bone skeleton "<name>.skeleton".
Ogre::MeshPtr skinnedMesh(const std::string& name)
{
    // true marks the skeleton as manual: it is filled in code and no file is looked for.
    Ogre::SkeletonPtr skeleton = Ogre::SkeletonManager::getSingleton().create(name + ".skeleton", "General", true);
    skeleton->createBone("Root");
    skeleton->setBindingPose();
    Ogre::MeshPtr mesh = planeMesh(name + ".mesh");
    // The mesh finds its skeleton by name in its own group, so the skeleton has to exist first and
    // both are in "General".
    mesh->setSkeletonName(skeleton->getName());
    return mesh;
}

// Lists direct children only. The comparisons in the tests expect one name at most, so the order
// of the children does not matter.
std::vector<std::string> childNames(Ogre::SceneNode* node)
{
    std::vector<std::string> names;
    for (Ogre::Node* child : node->getChildren())
        names.push_back(child->getName());
    return names;
}

class EngineSceneClearingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        // The scene manager exists only once the start has succeeded, so both pointers are taken
        // here and are null before.
        manager = engine.sceneManager;
        root = manager->getRootSceneNode();
    }

    // Without a parent the node goes below the root. OGRE throws when the scene manager already
    // has a node of that name.
    Ogre::SceneNode* node(const std::string& name, Ogre::SceneNode* parent = nullptr)
    {
        return (parent ? parent : root)->createChildSceneNode(name);
    }

    TempFolder project{"scene-clearing"};
    EngineTestHost host{project.path()};
    Ogre::SceneManager* manager = nullptr;
    Ogre::SceneNode* root = nullptr;
};
}

TEST_F(EngineSceneClearingTest, uniqueNamesCountFromOneAfterAClearAndSkipExistingNodes)
{
    engine.generateUniqueName(manager, "Camera_");
    engine.generateUniqueName(manager, "Camera_");
    engine.clearScene(manager);
    // Two names were taken before the clear, so a counter that had not been reset would give 3
    // here.
    EXPECT_EQ("Empty_Object_1", engine.generateUniqueName(manager, "Empty_"));

    engine.clearScene(manager);
    node("Empty_Object_1"); // a node that, say, the scene loader made under that name
    EXPECT_EQ("Empty_Object_2", engine.generateUniqueName(manager, "Empty_"));
    // One counter serves all prefixes. Count 1 was skipped because of the node above and 2 went to
    // "Empty_", which leaves 3 for "Camera_".
    EXPECT_EQ("Camera_Object_3", engine.generateUniqueName(manager, "Camera_"));

    node("Light_Object_4");
    node("Light_Object_5");
    // The next count is 4, but 4 and 5 are both taken for this prefix, so a single call has to
    // step over two nodes.
    EXPECT_EQ("Light_Object_6", engine.generateUniqueName(manager, "Light_"));
}

TEST_F(EngineSceneClearingTest, clearingRestoresTheSceneDefaultsAndKeepsOnlyTheEditorSubtrees)
{
    // The values set here differ from the defaults expected below, so a setting that the clear
    // forgets shows up.
    manager->setAmbientLight(Ogre::ColourValue(1, 0, 0, 1));
    engine.navigationManager->walkableSlopeAngle = 10.0f;
    engine.navigationManager->cellHeight = 7.0f;
    engine.defaultLightmapSize = 64;
    engine.regionLightmapSize = 4096;
    engine.lightmapBlurRadius = 3.0f;
    engine.currentScenePath = "/tmp/scene.scene";

    Ogre::SceneNode* player = node("Player");
    node("Weapon", player)->attachObject(manager->createEntity("WeaponEntity", planeMesh("Weapon.mesh")));
    player->attachObject(manager->createLight("PlayerLight"));
    Ogre::SceneNode* grid = node("EditorGrid");
    node("GridChild", grid);
    node("EditorCamera", player); // an editor subtree below a scene node survives too, without its parent

    engine.clearScene(manager);

    // EditorCamera is absent from this list although it survives: it is cut loose from Player and
    // not hung below the root, as its null parent shows below.
    EXPECT_EQ((std::vector<std::string>{"EditorGrid"}), childNames(root));
    EXPECT_EQ((std::vector<std::string>{"GridChild"}), childNames(grid));
    EXPECT_FALSE(manager->hasSceneNode("Player"));
    EXPECT_FALSE(manager->hasSceneNode("Weapon"));
    ASSERT_TRUE(manager->hasSceneNode("EditorCamera"));
    EXPECT_EQ(nullptr, manager->getSceneNode("EditorCamera")->getParent());
    EXPECT_FALSE(manager->hasEntity("WeaponEntity"));
    EXPECT_FALSE(manager->hasLight("PlayerLight"));
    // The mesh is a resource of its own and would outlive its entity; the clear removes it as well
    // once nothing uses it.
    EXPECT_FALSE(Ogre::MeshManager::getSingleton().resourceExists("Weapon.mesh", "General"));

    EXPECT_EQ(Ogre::ColourValue(0.15f, 0.15f, 0.15f, 1.0f), manager->getAmbientLight());
    EXPECT_FALSE(manager->isSkyBoxEnabled());
    const NavigationManager& navigation = *engine.navigationManager;
    // All ten settings are put in one vector so that a failure prints them together. The
    // comparison is exact. Only the first and the last were changed above, from 10 back to 45 and
    // from 7 back to 0.2.
    const std::vector<float> settings = {navigation.walkableSlopeAngle, navigation.walkableHeight,
                                         navigation.walkableClimb,      navigation.walkableRadius,
                                         navigation.maxEdgeLength,      navigation.maxSimplificationError,
                                         navigation.minRegionArea,      navigation.mergeRegionArea,
                                         navigation.cellSize,           navigation.cellHeight};
    EXPECT_EQ((std::vector<float>{45.0f, 2.0f, 3.9f, 1.6f, 12.0f, 3.0f, 4.0f, 20.0f, 1.0f, 0.2f}), settings);
    EXPECT_EQ(256, engine.defaultLightmapSize);
    EXPECT_EQ(1024, engine.regionLightmapSize);
    EXPECT_FLOAT_EQ(0.5f, engine.lightmapBlurRadius);
    EXPECT_TRUE(engine.currentScenePath.empty());
    // getNext reads the coming count without using it up, so 1 means that the generator was reset.
    EXPECT_EQ(1u, engine.nameGenerator->getNext());

    engine.clearScene(manager); // twice is harmless
    EXPECT_EQ((std::vector<std::string>{"EditorGrid"}), childNames(root));
}

TEST_F(EngineSceneClearingTest, clearingKeepsWhatAnotherSceneManagerStillUses)
{
    // The asset preview renders its own scene; clearing the editor's scene must not pull its mesh and skeleton
    // away underneath it.
    Ogre::SceneManager* preview = engine.root->createSceneManager("DefaultSceneManager", "AssetPreview");
    // The entity holds the mesh, and through it the skeleton. That use from a second scene manager
    // is what has to protect both.
    Ogre::Entity* shown = preview->createEntity("PreviewEntity", skinnedMesh("Preview"));
    preview->getRootSceneNode()->createChildSceneNode("PreviewNode")->attachObject(shown);

    node("Rock")->attachObject(manager->createEntity("RockEntity", skinnedMesh("Rock")));
    planeMesh("Unused.mesh");
    // No entity uses this mesh, just as none uses Unused.mesh; it stays because of its name alone.
    planeMesh("Gizmo/arrow.mesh");
    Ogre::SkeletonManager::getSingleton().create("Loose.skeleton", "General", true);
    manager->createAnimation("SceneClip", 10.0f);
    // The state takes its length from the animation, which therefore has to exist first.
    manager->createAnimationState("SceneClip");
    preview->createAnimation("PreviewClip", 10.0f);

    engine.clearScene(manager);

    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    Ogre::SkeletonManager& skeletons = Ogre::SkeletonManager::getSingleton();
    EXPECT_TRUE(meshes.resourceExists("Preview.mesh", "General"));
    EXPECT_TRUE(skeletons.resourceExists("Preview.skeleton", "General"));
    EXPECT_TRUE(meshes.resourceExists("Gizmo/arrow.mesh", "General"));
    EXPECT_FALSE(meshes.resourceExists("Rock.mesh", "General"));
    EXPECT_FALSE(skeletons.resourceExists("Rock.skeleton", "General"));
    EXPECT_FALSE(meshes.resourceExists("Unused.mesh", "General"));
    EXPECT_FALSE(skeletons.resourceExists("Loose.skeleton", "General"));
    EXPECT_FALSE(manager->hasAnimation("SceneClip"));
    EXPECT_FALSE(manager->hasAnimationState("SceneClip"));
    EXPECT_TRUE(preview->hasAnimation("PreviewClip"));
    EXPECT_TRUE(preview->hasEntity("PreviewEntity"));
    // Being registered is not enough: a mesh that was unloaded but kept its name would pass the
    // checks above and still leave the preview without geometry.
    EXPECT_TRUE(shown->getMesh()->isLoaded());
}

TEST_F(EngineSceneClearingTest, destroyingANodeDestroysEachAttachedObjectOnceAndSparesEditorSubtrees)
{
    Ogre::SceneNode* parent = node("Parent");
    Ogre::SceneNode* target = node("Target", parent);
    target->attachObject(manager->createEntity("First", planeMesh("Shared.mesh")));
    // Three entities share one mesh and two of them sit on the same node with a light, so objects
    // of different kinds have to be taken off one node while its list shrinks.
    target->attachObject(manager->createEntity("Second", "Shared.mesh"));
    target->attachObject(manager->createLight("Lamp"));
    Ogre::SceneNode* child = node("Child", target);
    child->attachObject(manager->createEntity("ChildEntity", "Shared.mesh"));
    Ogre::SceneNode* selection = node("SelectionRoot_gizmo", child);
    node("Handle", selection);

    std::vector<Ogre::SceneNode*> all;
    // Collects every node below the start node, parents before their children, and leaves out the
    // start node itself.
    Engine::collectChildNodes(target, all);
    ASSERT_EQ(3u, all.size());
    EXPECT_EQ("Child", all[0]->getName());
    EXPECT_EQ("SelectionRoot_gizmo", all[1]->getName());
    EXPECT_EQ("Handle", all[2]->getName());
    std::vector<Ogre::SceneNode*> destroyed;
    Engine::collectNodesToDestroy(target, destroyed);
    // Only Child is left. The walk stops at the editor node, so Handle is spared too, although its
    // own name is an ordinary one.
    ASSERT_EQ(1u, destroyed.size());

    engine.destroySceneNode(target);
    EXPECT_EQ(std::vector<std::string>{}, childNames(parent));
    EXPECT_FALSE(manager->hasSceneNode("Target"));
    EXPECT_FALSE(manager->hasSceneNode("Child"));
    for (const char* name : {"First", "Second", "ChildEntity"})
        EXPECT_FALSE(manager->hasEntity(name)) << name;
    EXPECT_FALSE(manager->hasLight("Lamp"));
    ASSERT_TRUE(manager->hasSceneNode("SelectionRoot_gizmo"));
    EXPECT_EQ(nullptr, manager->getSceneNode("SelectionRoot_gizmo")->getParent());
    EXPECT_EQ((std::vector<std::string>{"Handle"}), childNames(manager->getSceneNode("SelectionRoot_gizmo")));

    // The root keeps itself and loses everything else.
    node("EditorGrid_2");
    // Parent is what goes here. SelectionRoot_gizmo still exists but has had no parent since the
    // call above, so it is not among the root's children.
    engine.destroySceneNode(root);
    EXPECT_EQ((std::vector<std::string>{"EditorGrid_2"}), childNames(root));
}

TEST_F(EngineSceneClearingTest, destroyingANodeRemovesTheClipAnimationsNamedAfterEachListNode)
{
    Ogre::SceneNode* hero = node("Hero");
    Ogre::SceneNode* pet = node("Pet", hero);
    Ogre::SceneNode* other = node("Other");
    // The entity sits two levels below Hero, on a node without an animation list, so its skeleton
    // is reached only by going through the whole subtree.
    Ogre::Entity* body = manager->createEntity("Body", skinnedMesh("Body"));
    node("BodyNode", pet)->attachObject(body);
    for (Ogre::SceneNode* owner : {hero, pet, other})
    {
        auto* list = new AnimationList(owner);
        list->addAnimation("Walk", "hero.fbx", 0, 10, true, 1.0f);
        asGameObject(owner)->addComponent(list);
        // The name joins file, node and clip, so that the same clip on two nodes gives two
        // animations: for Pet it is "hero.fbx_Pet_anim_Walk".
        const std::string name = clipAnimationName("hero.fbx", owner->getName(), "Walk");
        manager->createAnimation(name, 11.0f);
        manager->createAnimationState(name)->setEnabled(true);
    }
    const std::string petClip = clipAnimationName("hero.fbx", "Pet", "Walk");
    // The skeleton gets an animation under the same name as the scene animation, so one name has
    // to be removed from two places.
    body->getMesh()->getSkeleton()->createAnimation(petClip, 11.0f);
    // The entity made its set of states when it was created and does not see the new animation
    // until it is refreshed.
    body->refreshAvailableAnimationState();
    ASSERT_TRUE(body->hasAnimationState(petClip));

    engine.destroySceneNode(hero);
    // The names are spelled out here instead of being built with clipAnimationName, which also
    // pins down their format.
    EXPECT_FALSE(manager->hasAnimation("hero.fbx_Hero_anim_Walk"));
    EXPECT_FALSE(manager->hasAnimation("hero.fbx_Pet_anim_Walk")) << "deep in the subtree as well";
    EXPECT_FALSE(manager->hasAnimationState("hero.fbx_Pet_anim_Walk"));
    EXPECT_TRUE(manager->hasAnimation("hero.fbx_Other_anim_Walk"));
    EXPECT_TRUE(manager->getAnimationState("hero.fbx_Other_anim_Walk")->getEnabled());
    // The entity went with its node, so body must not be used any more. The skeleton is fetched
    // from its manager: it stays, and only the clip is taken out of it.
    Ogre::SkeletonPtr skeleton = Ogre::SkeletonManager::getSingleton().getByName("Body.skeleton", "General");
    ASSERT_TRUE(skeleton);
    EXPECT_FALSE(skeleton->hasAnimation(petClip));
}

TEST_F(EngineSceneClearingTest, restoringMaterialsPutsTheOriginalsBackExceptForSharedOnes)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    Ogre::MaterialPtr stone = materials.create("Stone", "General");
    Ogre::MaterialPtr grass = materials.create("Meadow/GrassVS_anim", "General");
    Ogre::MaterialPtr baseWhite = materials.getByName("BaseWhite");

    // One row for each rule of the restore. Each sub-entity gets Stone as its recorded original,
    // so what it shows at the end depends on its current material and its node's name.
    struct Case
    {
        const char* node;
        Ogre::MaterialPtr current; // what the sub-entity shows before the restore
        Ogre::MaterialPtr expected;
    };
    Ogre::MaterialPtr clone = stone->clone("Stone_Wall_0");
    Ogre::MaterialPtr goneClone = stone->clone("Stone_Gone_0");
    Ogre::MaterialPtr gizmoClone = stone->clone("Stone_Gizmo_0");
    const std::vector<Case> cases = {
        {"Wall", clone, stone},
        {"Gone", goneClone, stone}, // its clone already left the material manager
        {"Lawn", grass, grass},
        {"Plain", baseWhite, baseWhite},
        {"Handle_gizmo", gizmoClone, gizmoClone}, // editor objects keep theirs
    };
    std::vector<Ogre::Entity*> entities;
    Ogre::MeshPtr mesh = planeMesh("Tile.mesh");
    for (const Case& c : cases)
    {
        Ogre::Entity* entity = manager->createEntity(std::string(c.node) + "Entity", mesh);
        node(c.node)->attachObject(entity);
        entity->getSubEntity(0)->setMaterial(c.current);
        SubEntityData::setOriginalMaterial(entity->getSubEntity(0), stone);
        entities.push_back(entity);
    }
    // This has to come after the loop. The sub-entity keeps its pointer to the clone, so the
    // restore meets a material that its manager no longer knows.
    materials.remove(goneClone);

    engine.restoreOriginalMaterials();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        Ogre::SubEntity* subEntity = entities[i]->getSubEntity(0);
        EXPECT_EQ(cases[i].expected, subEntity->getMaterial()) << cases[i].node;
        // The record of the original is cleared exactly where the original was put back. Wall
        // expects Stone, so its record must be null; Lawn keeps its grass, and its record stays.
        EXPECT_EQ(cases[i].expected == stone, !SubEntityData::getOriginalMaterial(subEntity)) << cases[i].node;
    }
    // The local pointer still keeps the clone alive, so what is checked is that the manager has
    // let go of it.
    EXPECT_FALSE(materials.resourceExists("Stone_Wall_0", "General"));
    EXPECT_TRUE(materials.resourceExists("Stone_Gizmo_0", "General"));
    EXPECT_TRUE(materials.resourceExists("Meadow/GrassVS_anim", "General"));

    // Destroying a node restores its entity before destroying it: the clone does not outlive it.
    Ogre::MaterialPtr doorClone = stone->clone("Stone_Door_0");
    Ogre::Entity* door = manager->createEntity("DoorEntity", mesh);
    node("Door")->attachObject(door);
    door->getSubEntity(0)->setMaterial(doorClone);
    SubEntityData::setOriginalMaterial(door->getSubEntity(0), stone);
    engine.destroySceneNode(manager->getSceneNode("Door"));
    EXPECT_FALSE(materials.resourceExists("Stone_Door_0", "General"));
}

TEST_F(EngineSceneClearingTest, clearingReleasesEveryScriptObjectOfTheScene)
{
    host.loadScripts();
    ASSERT_NE(nullptr, monoBehaviourClass);
    Ogre::SceneNode* top = node("Top");
    // Middle carries no script, which leaves a gap between the nodes that do.
    Ogre::SceneNode* deep = node("Deep", node("Middle", top));
    std::vector<ScriptInstance*> scripts;
    // Deep is listed twice and so gets two instances on one node.
    for (Ogre::SceneNode* owner : {top, deep, deep})
    {
        auto* script = new ScriptInstance(owner);
        script->scriptClass = monoBehaviourClass;
        script->createInstance();
        ASSERT_NE(nullptr, script->managedObject);
        asGameObject(owner)->scriptInstances.push_back(script);
        scripts.push_back(script);
    }

    engine.scriptRuntime->destroyAllScriptInstances();
    // Only the managed side is gone at this point. The instances can still be read because the
    // scene is cleared further down.
    for (ScriptInstance* script : scripts)
    {
        EXPECT_EQ(nullptr, script->managedObject);
        EXPECT_EQ(0u, script->gcHandle);
    }
    EXPECT_EQ(2u, asGameObject(deep)->scriptInstances.size()) << "the instances stay on their nodes";

    // The clear has to cope with instances whose managed objects were released before.
    engine.clearScene(manager);
    EXPECT_FALSE(manager->hasSceneNode("Top"));
}

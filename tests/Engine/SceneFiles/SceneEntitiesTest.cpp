/*
 * Opens scenes that refer to imported models and checks the entities, skeletons, materials,
 * lightmaps, clips and trees that come out, then often saves again and compares the records. The
 * usual path is record, file, live nodes, second file, with the live objects looked up anew after
 * each load. The fixture puts a crate model into the project before the engine starts; other
 * models are written and registered by the tests that need them. Clip tests also set the engine's
 * run mode, which has to happen before the load because loading and playing differ between editor
 * and game. The last test uses no fixture, since it starts two engines in turn.
 */
#include "SceneFileFixture.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/AnimationList.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Import/FBXScene.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/Import/ModelSource.h"
#include "Engine/Import/TestModels.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/Scene/LoadAnimation.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/TreeLoader2D.h"

#include <OgreAnimation.h>
#include <OgreAnimationState.h>
#include <OgreBone.h>
#include <OgreEntity.h>
#include <OgreKeyFrame.h>
#include <OgreMaterialManager.h>
#include <OgreSceneNode.h>
#include <OgreSkeletonInstance.h>
#include <OgreSubEntity.h>

#include <OgreImage.h>

#include <filesystem>

namespace
{
// A small lightmap image in the assets folder; its content does not matter, only that OGRE can read it.
void writeLightmap(const std::string& path)
{
    // The lightmap folders belong to scenes that have not been written yet, so they have to be
    // made before the image can be saved into them.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Ogre::Image image(Ogre::PF_BYTE_RGB, 2, 2);
    image.setTo(Ogre::ColourValue(0.5f, 0.25f, 1.0f));
    image.save(path);
}
}

// A project whose assets hold a model before the engine starts, so that the engine declares it.
class SceneEntitiesTest : public SceneFileTest
{
protected:
    void SetUp() override
    {
        project.writeFile("Assets/Props/Crate.fbx", TestModels::binaryFbx(*TestModels::cubeScene(false, false)));
        SceneFileTest::SetUp();
        // The lookup finds the crate only because the engine declared it at its start; the test
        // doesn't register it itself.
        FBXScenePtr model = FBXSceneManager::getSingleton().getByName("Props/Crate.fbx", "Assets");
        ASSERT_TRUE(model);
        ASSERT_TRUE(model->importModel());
        cubeIndex = model->fbxScene->findNode("Cube");
        // The check rejects index 0 as well as a negative one, so the records below always point
        // at a node after the first.
        ASSERT_GT(cubeIndex, 0);
    }

    // Makes a record that loads in spite of two stale parts: a GUID that no asset has, which
    // forces the lookup by path, and a second sub-entity whose index the cube doesn't have. Tests
    // that need another fault overwrite single fields of the result.
    SEntity crateRecord(const std::string& name, int orderIndex) const
    {
        SEntity crate = nodeRecord<SEntity>(SceneObjectType::Entity, name, orderIndex);
        crate.fromModel = true;
        crate.modelPath = "Props/Crate.fbx";
        crate.modelGuid = "no-longer-known";
        crate.meshIndex = cubeIndex;
        crate.castShadows = true;
        crate.useCustomLightmapSize = true;
        crate.customLightmapSize = 1024;
        crate.subEntities.push_back(SSubEntity{0, "BaseWhite", ""});
        // The cube's mesh has one sub-entity, so index 5 has nothing to apply to; the loader has
        // to skip it, and a save no longer writes it.
        crate.subEntities.push_back(SSubEntity{5, "BaseWhiteNoLighting", ""});
        return crate;
    }

    // Stays -1 until SetUp has found the cube's node in the imported model; crateRecord copies it
    // into meshIndex, so it may be called only after that.
    int cubeIndex = -1;
};

// A lightmap is found under its name with the sub-entity index apart (an earlier build's name only when there is
// none), and a node name never leads outside the lightmap folder.
TEST_F(SceneEntitiesTest, aLightmapIsFoundUnderItsOwnNameAndANodeNameNeverLeadsOutsideTheFolder)
{
    SScene scene;
    scene.entities.push_back(crateRecord("A1", 0));
    scene.entities.push_back(crateRecord("../../Outside", 1));
    scene.entities.push_back(crateRecord("Old", 2));
    writeLightmap(assetPath("Levels/Yard/Lightmaps/A1_0.png"));
    // "A1" has both files. The earlier scheme put the index straight after the name, so "A1" with
    // index 0 gives A10.png, the same as a node "A" with index 10; the underscore in A1_0.png
    // removes that clash, and that file has to win.
    writeLightmap(assetPath("Levels/Yard/Lightmaps/A10.png"));
    writeLightmap(assetPath("Levels/Yard/Lightmaps/Old0.png"));
    // Where the earlier name of "../../Outside" sub-entity 0 points.
    writeLightmap(assetPath("Levels/Outside0.png"));
    const std::string path = assetPath("Levels/Yard.scene");
    writeSceneFile(path, scene);
    load(path);

    // Returns the texture's name, or an empty string for no texture, so a missing lightmap shows
    // up as a plain mismatch instead of a null access.
    const auto lightmapOf = [&](const char* node)
    {
        const auto* entity = static_cast<Ogre::Entity*>(manager->getSceneNode(node)->getAttachedObject(0));
        const Ogre::TexturePtr texture = SubEntityData::getLightmapTexture(entity->getSubEntity(0));
        return texture ? texture->getName() : std::string();
    };
    EXPECT_EQ(lightmapOf("A1"), "Levels/Yard/Lightmaps/A1_0.png");
    EXPECT_EQ(lightmapOf("Old"), "Levels/Yard/Lightmaps/Old0.png") << "an earlier bake still shows";
    // From Levels/Yard/Lightmaps the name "../../Outside" with index 0 leads up two folders to
    // Levels/Outside0.png. That image exists, so the empty result shows that the name was refused
    // and not that the file was missing.
    EXPECT_EQ(lightmapOf("../../Outside"), "");
}

TEST_F(SceneEntitiesTest, anEntityIsAFreshInstanceOfItsModelNodeWithItsSettingsAndLightmap)
{
    SScene scene;
    scene.entities.push_back(crateRecord("Crate", 0));
    scene.entities.push_back(crateRecord("Crate_2", 1));
    // Only "Crate" gets an image, so the same load covers an entity with a lightmap and one
    // without.
    writeLightmap(assetPath("Levels/Yard/Lightmaps/Crate0.png"));
    const std::string path = assetPath("Levels/Yard.scene");
    writeSceneFile(path, scene);
    load(path);
    // The streamed message is evaluated only when the assertion fails, which means when boxes has
    // an entry, so back() is never called on an empty list.
    ASSERT_TRUE(boxes.empty()) << boxes.back().second;

    Ogre::SceneNode* node = manager->getSceneNode("Crate");
    ASSERT_EQ(node->getAttachedObject(0)->getMovableType(), "Entity");
    auto* entity = static_cast<Ogre::Entity*>(node->getAttachedObject(0));
    EXPECT_EQ(entity->getMesh()->getOrigin(), "Props/Crate.fbx") << "the GUID is unknown, so the path is used";
    EXPECT_TRUE(entity->getCastShadows());
    ASSERT_EQ(entity->getNumSubEntities(), 1u) << "the record for sub-entity 5 is ignored";
    EXPECT_EQ(entity->getSubEntity(0)->getMaterialName(), "BaseWhite");
    EXPECT_EQ(entity->getSubEntity(0)->getMaterial()->getGroup(), "Assets")
        << "the engine's own material of the name, not OGRE's fallback";
    ASSERT_TRUE(SubEntityData::getLightmapTexture(entity->getSubEntity(0)));
    EXPECT_EQ(SubEntityData::getLightmapTexture(entity->getSubEntity(0))->getName(),
              "Levels/Yard/Lightmaps/Crate0.png");
    Ogre::Entity* second = static_cast<Ogre::Entity*>(manager->getSceneNode("Crate_2")->getAttachedObject(0));
    EXPECT_FALSE(SubEntityData::getLightmapTexture(second->getSubEntity(0))) << "no file, no lightmap";
    EXPECT_EQ(second->getMesh(), entity->getMesh()) << "instances of one model node share its mesh";

    save(assetPath("Levels/YardAgain.scene"));
    SScene saved;
    readSceneFile(assetPath("Levels/YardAgain.scene"), saved);
    ASSERT_EQ(saved.entities.size(), 2u);
    const SEntity& record = saved.entities[0];
    EXPECT_TRUE(record.fromModel);
    EXPECT_EQ(record.modelPath, "Props/Crate.fbx");
    EXPECT_EQ(record.meshIndex, cubeIndex);
    // The record came in with an unknown GUID. Once the path has found the model, the save writes
    // the GUID that ResourceMap holds for it, so the next load no longer depends on the path
    // alone.
    EXPECT_EQ(record.modelGuid, ResourceMap::getGuidByPath("Props/Crate.fbx"));
    EXPECT_TRUE(record.useCustomLightmapSize);
    EXPECT_EQ(record.customLightmapSize, 1024);
    // Two sub-entity records went in and one comes out: the save describes the live entity, not
    // the record it was loaded from.
    ASSERT_EQ(record.subEntities.size(), 1u);
    EXPECT_EQ(record.subEntities[0].material, "BaseWhite");

    // What the save wrote opens again to the same file, but for the mesh names: every instantiation names its
    // meshes anew, and the loader never reads them.
    load(assetPath("Levels/YardAgain.scene"));
    save(assetPath("Levels/YardThird.scene"));
    SScene third;
    readSceneFile(assetPath("Levels/YardThird.scene"), third);
    // The names have to be present in both saves before they are blanked, otherwise a save that
    // lost them would pass unnoticed.
    for (SScene* each : {&saved, &third})
    {
        for (SEntity& entity : each->entities)
        {
            EXPECT_FALSE(entity.meshName.empty());
            entity.meshName.clear();
        }
    }
    // Writing both records through the same function and comparing the bytes covers everything the
    // format stores, without a check for each field.
    writeSceneFile(assetPath("Levels/A.scene"), saved);
    writeSceneFile(assetPath("Levels/B.scene"), third);
    EXPECT_EQ(readWholeFile(assetPath("Levels/A.scene")), readWholeFile(assetPath("Levels/B.scene")));
}

TEST_F(SceneEntitiesTest, anEntityWhoseModelOrMeshIsGoneIsKeptAsSavedAndComesBackWithItsModel)
{
    SScene scene;
    SEntity gone = crateRecord("Barrel", 0);
    // Neither this path nor the GUID below belongs to an asset of the project, so both ways of
    // finding the model fail.
    gone.modelPath = "Props/Barrel.fbx";
    gone.modelGuid = "barrel-guid";
    gone.alias = "Old barrel";
    gone.tag = "3";
    scene.entities.push_back(gone);
    // This record leaves fromModel unset and names a mesh directly, which takes the other branch
    // of the lookup and gives the other report text.
    SEntity byName = nodeRecord<SEntity>(SceneObjectType::Entity, "Rock", 2);
    byName.meshName = "Rock.mesh";
    byName.subEntities.push_back(SSubEntity{0, "Stone", "stone-guid"});
    scene.entities.push_back(byName);
    // The lid hangs under the entity that can't be built, so it would lose its parent if the
    // loader dropped the barrel instead of putting a placeholder there.
    scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Lid", 1, "Barrel"));
    const std::string path = assetPath("Gone.scene");
    writeSceneFile(path, scene);
    load(path);
    ASSERT_TRUE(boxes.empty());
    Ogre::SceneNode* node = manager->getSceneNode("Barrel");
    EXPECT_EQ(node->getAttachedObject(0)->getMovableType(), "Empty");
    EXPECT_EQ(asGameObject(node)->getAlias(), "Old barrel");
    // The record holds the tag as text and the object as a number, so "3" has to arrive as 3 even
    // on a placeholder.
    EXPECT_EQ(asGameObject(node)->tag, 3);
    EXPECT_EQ(manager->getSceneNode("Lid")->getParent(), node) << "its children stay under it";
    EXPECT_EQ(manager->getSceneNode("Rock")->getAttachedObject(0)->getMovableType(), "Empty");
    // One report for each lost entity and no message box: a missing model must not stop the scene
    // from opening.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reported("\"Barrel\" needs the model \"Props/Barrel.fbx\""));
    EXPECT_TRUE(reported("\"Rock\" needs the mesh \"Rock.mesh\""));

    // The next save writes both entities back as they were read, byte for byte.
    const std::string again = assetPath("GoneAgain.scene");
    save(again);
    EXPECT_EQ(readWholeFile(again), readWholeFile(path));

    // A duplicate of the placeholder stands in for the same entity.
    engine.duplicateSceneNode(manager->getSceneNode("Rock"), nullptr);
    save(assetPath("GoneCopy.scene"));
    SScene duplicated;
    readSceneFile(assetPath("GoneCopy.scene"), duplicated);
    // Barrel, Rock and the copy of Rock make three. The copy needs the kept record as well, or it
    // would be saved as a plain empty.
    ASSERT_EQ(duplicated.entities.size(), 3u);
    EXPECT_EQ(duplicated.entities[2].meshName, "Rock.mesh");
    // Placeholders carry an "Empty" object too, so a save that went by the attached type would
    // list them here; only the real empty, "Lid", may appear.
    EXPECT_TRUE(duplicated.empties.size() == 1u && duplicated.empties[0].name == "Lid");

    // When the model is back, the scene that the placeholder saved opens with the real entity.
    project.writeFile("Assets/Props/Barrel.fbx", TestModels::binaryFbx(*TestModels::cubeScene(false, false)));
    const Ogre::NameValuePairList parameters{{"Path", project.filePath("Assets/Props/Barrel.fbx")}};
    // The engine declares the models it finds when it starts, and this file was written later, so
    // the test registers it by hand and gives its place on disk.
    FBXSceneManager::getSingleton().create("Props/Barrel.fbx", "Assets", false, nullptr, &parameters);
    load(again);
    // The load builds the scene's nodes anew, so the pointer from before it must not be used any
    // further.
    node = manager->getSceneNode("Barrel");
    ASSERT_EQ(node->getAttachedObject(0)->getMovableType(), "Entity");
    auto* entity = static_cast<Ogre::Entity*>(node->getAttachedObject(0));
    EXPECT_EQ(entity->getMesh()->getOrigin(), "Props/Barrel.fbx");
    EXPECT_EQ(entity->getSubEntity(0)->getMaterialName(), "BaseWhite");
}

TEST_F(SceneEntitiesTest, aMissingMaterialIsKeptForTheSaveUntilTheSubEntityGetsAnother)
{
    SScene scene;
    SEntity crate = crateRecord("Crate", 0);
    // Replaces both sub-entity records of crateRecord, leaving a single one whose material doesn't
    // exist.
    crate.subEntities = {SSubEntity{0, "Paints/Gone.material", "paint-guid"}};
    scene.entities.push_back(crate);
    const std::string path = assetPath("Painted.scene");
    writeSceneFile(path, scene);
    load(path);
    ASSERT_TRUE(boxes.empty());
    auto* entity = static_cast<Ogre::Entity*>(manager->getSceneNode("Crate")->getAttachedObject(0));
    const std::string shown = entity->getSubEntity(0)->getMaterialName();
    // Which material is shown instead is left open; what counts is that it differs from the saved
    // name, so the save below can't get that name from the live entity.
    EXPECT_NE(shown, "Paints/Gone.material");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reported("The material \"Paints/Gone.material\" of the object \"Crate\" is missing"));

    save(assetPath("PaintedAgain.scene"));
    SScene saved;
    readSceneFile(assetPath("PaintedAgain.scene"), saved);
    ASSERT_EQ(saved.entities.size(), 1u);
    ASSERT_EQ(saved.entities[0].subEntities.size(), 1u);
    // Name and GUID both have to survive, so that the material is found again when it returns,
    // even under another path.
    EXPECT_EQ(saved.entities[0].subEntities[0].material, "Paints/Gone.material");
    EXPECT_EQ(saved.entities[0].subEntities[0].materialGuid, "paint-guid");

    const std::string chosen = "Paints/Red.material";
    // The material has to exist before it is assigned, because OGRE puts a default in place of a
    // name it can't find.
    Ogre::MaterialManager::getSingleton().create(chosen, "Assets");
    entity->getSubEntity(0)->setMaterialName(chosen, "Assets");
    engine.updateMaterials(); // as the editor does after a material is given
    save(assetPath("PaintedAgain.scene"));
    SScene changed;
    readSceneFile(assetPath("PaintedAgain.scene"), changed);
    EXPECT_EQ(changed.entities[0].subEntities[0].material, chosen) << "a material the user chose wins";
}

TEST_F(SceneEntitiesTest, withoutASceneFileOrInTheTemporarySceneEntitiesGetNoLightmap)
{
    // The image lies exactly where the scene's path would lead, scene_temp.scene to
    // scene_temp/Lightmaps, so the missing lightmap below comes from the rule for the temporary
    // scene and not from a missing file.
    writeLightmap(assetPath("scene_temp/Lightmaps/Crate0.png"));
    SScene scene;
    scene.entities.push_back(crateRecord("Crate", 0));
    const std::string path = assetPath("scene_temp.scene");
    writeSceneFile(path, scene);
    load(path);
    auto* entity = static_cast<Ogre::Entity*>(manager->getSceneNode("Crate")->getAttachedObject(0));
    EXPECT_FALSE(SubEntityData::getLightmapTexture(entity->getSubEntity(0)));

    // Without a scene path there is no folder to derive. BuildScene is called directly because
    // load always goes through a file.
    engine.currentScenePath.clear();
    SceneSerializer serializer;
    serializer.BuildScene(manager, scene, "");
    entity = static_cast<Ogre::Entity*>(manager->getSceneNode("Crate")->getAttachedObject(0));
    EXPECT_FALSE(SubEntityData::getLightmapTexture(entity->getSubEntity(0)));
}

namespace
{
// Looks at direct children only and returns the first match, or null. The alias is used because
// node names are made unique for each instance and can't be known beforehand.
Ogre::SceneNode* childByAlias(Ogre::SceneNode* node, const std::string& alias)
{
    for (Ogre::Node* each : node->getChildren())
    {
        if (asGameObject(each)->getAlias() == alias)
            return static_cast<Ogre::SceneNode*>(each);
    }
    return nullptr;
}
}

TEST_F(SceneEntitiesTest, aSkinnedModelGetsItsSkeletonAndSkinnedMeshBackAndItsBoneNodesDriveTheBones)
{
    project.writeFile("Assets/Characters/Hero.fbx", TestModels::exportScene(*TestModels::walkingScene(), "fbxa"));
    const Ogre::NameValuePairList parameters{{"Path", project.filePath("Assets/Characters/Hero.fbx")}};
    FBXScenePtr hero =
        FBXSceneManager::getSingleton().create("Characters/Hero.fbx", "Assets", false, nullptr, &parameters);
    Ogre::SceneNode* instance = hero->instantiate("", -1);
    ASSERT_TRUE(instance);
    manager->getRootSceneNode()->addChild(instance);
    // Copied as text, since the load below replaces the node that the instance pointer refers to.
    const std::string rootName = instance->getName();

    const std::string path = assetPath("Heroes.scene");
    // Saving and opening the same file means that everything checked from here on was rebuilt from
    // the records and not left over from the import.
    save(path);
    load(path);
    ASSERT_TRUE(boxes.empty()) << boxes.back().second;

    Ogre::SceneNode* root = manager->getSceneNode(rootName);
    EXPECT_TRUE(asGameObject(root)->skinnedMeshBuilt);
    Ogre::SceneNode* body = childByAlias(root, "Body");
    Ogre::SceneNode* boneNode = childByAlias(root, "Bone");
    ASSERT_TRUE(body && boneNode);
    ASSERT_EQ(body->getAttachedObject(0)->getMovableType(), "Entity");
    auto* skinned = static_cast<Ogre::Entity*>(body->getAttachedObject(0));
    ASSERT_TRUE(skinned->hasSkeleton());
    Ogre::Bone* bone = skinned->getSkeleton()->getBone("2");
    EXPECT_TRUE(bone->isManuallyControlled()) << "bone nodes drive their bones in the editor";

    auto* list = static_cast<AnimationList*>(asGameObject(root)->getComponent(AnimationList::COMPONENT_TYPE));
    ASSERT_TRUE(list);
    // The list maps node names to live nodes, the root included. at() throws for a missing name,
    // and comparing pointers shows that the entries were set to the loaded nodes.
    EXPECT_EQ(list->nodes.at(boneNode->getName()), boneNode);
    EXPECT_EQ(list->nodes.at(rootName), root);

    // Moving the node alone doesn't change the bone; the explicit update below carries the new
    // position over.
    boneNode->setPosition(0.0f, 4.0f, 0.0f);
    SkeletonBone::updateBonesFromNodes(boneNode, false, nullptr, true);
    EXPECT_NEAR(bone->getPosition().y, 4.0f, 1e-4f);
}

namespace
{
// A model placed whole in the editor and saved, then the scene opened by the game; returns the model root's name.
std::string placeAndSave(Ogre::SceneManager* manager, const std::string& model, const std::string& file,
                         const std::string& scene)
{
    // The resource is registered under the name in model, while "Path" says where the bytes lie on
    // disk; the two must belong to the same file.
    const Ogre::NameValuePairList parameters{{"Path", file}};
    FBXScenePtr made = FBXSceneManager::getSingleton().create(model, "Assets", false, nullptr, &parameters);
    Ogre::SceneNode* instance = made->instantiate("", -1);
    // A fatal assertion can't be used in a function that returns a value, so failure is passed on
    // as an empty name, which callers have to check before they load.
    if (!instance)
        return "";
    manager->getRootSceneNode()->addChild(instance);
    SceneSerializer().SaveScene(manager, scene);
    return instance->getName();
}

// The first clip of the model root's animation list; empty without a list.
std::string firstClipOf(Ogre::SceneNode* root)
{
    auto* list = static_cast<AnimationList*>(asGameObject(root)->getComponent(AnimationList::COMPONENT_TYPE));
    return list && !list->animations.empty() ? list->getAnimationAt(0).name : std::string();
}

// Searches depth first, starting with the node itself, and returns the first match or null. Each
// node visited must carry a game object, so start it at a model root and not at the scene root.
Ogre::SceneNode* descendantByAlias(Ogre::SceneNode* node, const std::string& alias)
{
    if (asGameObject(node)->getAlias() == alias)
        return node;
    for (Ogre::Node* child : node->getChildren())
    {
        if (Ogre::SceneNode* found = descendantByAlias(static_cast<Ogre::SceneNode*>(child), alias))
            return found;
    }
    return nullptr;
}
}

// The cube's take moves it from (1, 2, 3) to (1, 6, 3) over frames 0 to 30, turned a quarter about Y and scaled 2.
TEST_F(SceneEntitiesTest, inTheGameANodeClipOfAnImportedModelLoadsWhenPlayedAndMovesItsNode)
{
    const std::string path = assetPath("Moving.scene");
    const std::string rootName = placeAndSave(
        manager, "Models/cube.glb", project.writeFile("Assets/Models/cube.glb", TestModels::animatedCubeGlb()), path);
    ASSERT_FALSE(rootName.empty());

    // Both modes open the same saved file, so the difference in the results comes from the run
    // mode alone.
    for (const Engine::RunMode mode : {Engine::EditorMode, Engine::RuntimeMode})
    {
        SCOPED_TRACE(mode == Engine::EditorMode ? "editor" : "game");
        // Has to be set before the load, so that the scene is opened as well as played in this
        // mode.
        engine.runMode = mode;
        load(path);
        ASSERT_TRUE(boxes.empty()) << boxes.back().second;
        Ogre::SceneNode* root = manager->getSceneNode(rootName);
        const std::string clip = firstClipOf(root);
        ASSERT_FALSE(clip.empty());
        // The name is made of the model, its root node and the clip, so two instances of one model
        // that play the same clip don't share an animation.
        const std::string animation = clipAnimationName("Models/cube.glb", rootName, clip);
        Ogre::SceneNode* cube = descendantByAlias(root, "Cube");
        ASSERT_TRUE(cube);
        engine.playAnimation(root, clip, true, 0.0f, 2, 2, 2);
        engine.updateAnimations(manager->getRootSceneNode(), 0.2f); // three frames
        if (mode == Engine::EditorMode)
        {
            EXPECT_FALSE(manager->hasAnimation(animation)) << "the editor loads no clip";
            continue;
        }
        ASSERT_TRUE(manager->hasAnimation(animation));
        ASSERT_TRUE(manager->hasAnimationState(animation));
        EXPECT_TRUE(manager->getAnimationState(animation)->getEnabled());
        EXPECT_FLOAT_EQ(manager->getAnimation(animation)->getLength(), 30.0f) << "frames 0 to 30";
        manager->_applySceneAnimations(); // as the next frame's render does
        // After three of 30 frames the cube has covered a tenth of its way: y = 2 + (6 - 2) * 3 /
        // 30 = 2.4, while x and z stay as they were.
        EXPECT_TRUE(cube->getPosition().positionEquals(Ogre::Vector3(1.0f, 2.4f, 3.0f), 1e-3f)) << cube->getPosition();
        EXPECT_TRUE(cube->getOrientation().equals(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y),
                                                  Ogre::Degree(0.1f)))
            << cube->getOrientation();
        EXPECT_TRUE(cube->getScale().positionEquals(Ogre::Vector3(2.0f), 1e-4f)) << cube->getScale();
    }
    engine.runMode = Engine::EditorMode;
}

// The hero's take lifts the bone node "Bone" from y 1 to 4 over frames 0 to 30.
TEST_F(SceneEntitiesTest, inTheGameASkinnedModelsBonesStayWithTheirClipsAndAClipLoadsOntoItsSkeletonAndBoneNodes)
{
    const std::string path = assetPath("Heroes.scene");
    const std::string rootName = placeAndSave(
        manager, "Characters/Hero.fbx",
        project.writeFile("Assets/Characters/Hero.fbx", TestModels::exportScene(*TestModels::walkingScene(), "fbxa")),
        path);
    ASSERT_FALSE(rootName.empty());

    engine.runMode = Engine::RuntimeMode;
    load(path);
    ASSERT_TRUE(boxes.empty()) << boxes.back().second;
    Ogre::SceneNode* root = manager->getSceneNode(rootName);
    const std::string clip = firstClipOf(root);
    ASSERT_FALSE(clip.empty());
    const std::string animation = clipAnimationName("Characters/Hero.fbx", rootName, clip);
    Ogre::SceneNode* boneNode = descendantByAlias(root, "Bone");
    Ogre::SceneNode* body = descendantByAlias(root, "Body");
    ASSERT_TRUE(boneNode && body);
    auto* skinned = static_cast<Ogre::Entity*>(body->getAttachedObject(0));
    ASSERT_TRUE(skinned->hasSkeleton());
    // Checked before playAnimation so that the later hasAnimation proves the clip was loaded by
    // playing and not by opening the scene.
    EXPECT_FALSE(skinned->getSkeleton()->hasAnimation(animation)) << "nothing is loaded before it plays";
    // The load leaves the bones to their clips: bone nodes drive bones in the editor only.
    for (unsigned short index = 0; index < skinned->getSkeleton()->getNumBones(); ++index)
        EXPECT_FALSE(skinned->getSkeleton()->getBone(index)->isManuallyControlled()) << index;

    engine.playAnimation(root, clip, true, 0.0f, 2, 2, 2);
    engine.updateAnimations(manager->getRootSceneNode(), 0.2f); // three frames
    // Put back before the assertions, because a fatal one would leave the test at once and skip
    // anything that came after it.
    engine.runMode = Engine::EditorMode;

    ASSERT_TRUE(skinned->getSkeleton()->hasAnimation(animation));
    Ogre::Animation* skeletal = skinned->getSkeleton()->getAnimation(animation);
    EXPECT_EQ(skeletal->getNumNodeTracks(), 1u) << "the one bone of the skin";
    EXPECT_FLOAT_EQ(skeletal->getLength(), 30.0f);
    ASSERT_TRUE(skinned->hasAnimationState(animation));
    EXPECT_TRUE(skinned->getAnimationState(animation)->getEnabled());
    ASSERT_TRUE(manager->hasAnimation(animation)) << "the bone node's own clip";
    // The bone node moves by its own clip in the scene manager, from y 1 towards 4: 1 + 3 * 3 / 30
    // = 1.3 at frame 3.
    EXPECT_NEAR(boneNode->getPosition().y, 1.3f, 1e-3f) << boneNode->getPosition();
    // The bone's track takes it from its binding pose to the sampled one.
    auto* boneOfNode = static_cast<SkeletonBone*>(asGameObject(boneNode)->getComponent(SkeletonBone::COMPONENT_TYPE));
    ASSERT_TRUE(boneOfNode);
    // The bone comes from the mesh's skeleton, which gives its binding pose; its handle is the
    // same in the entity's own skeleton and so finds the track there.
    const Ogre::Bone* bone = skinned->getMesh()->getSkeleton()->getBone(boneOfNode->boneName);
    ASSERT_TRUE(skeletal->hasNodeTrack(bone->getHandle()));
    const Ogre::NodeAnimationTrack* track = skeletal->getNodeTrack(bone->getHandle());
    ASSERT_EQ(track->getNumKeyFrames(), 30u);
    // Key frames of an OGRE node track hold offsets from the binding pose, not positions, so the
    // initial position has to be added. The result at key 3 must equal the bone node's position at
    // the same frame, or skin and nodes would drift apart.
    const Ogre::Vector3 posed = bone->getInitialPosition() + track->getNodeKeyFrame(3)->getTranslate();
    EXPECT_TRUE(posed.positionEquals(Ogre::Vector3(0.0f, 1.3f, 0.0f), 1e-3f)) << posed;
}

TEST_F(SceneEntitiesTest, aDetailMeshOfAModelPlacesATreePerEntityOfTheModelAndLeavesNoInstanceInTheScene)
{
    SScene scene;
    // Both placements name the same model and differ in position, angle and scale; the scale of
    // 1.5 is read back at the end of the test.
    scene.detailMeshes.push_back(SDetailMeshData{"Props/Crate.fbx", SVector3{10.0f, 0.0f, 20.0f}, 45.0f, 1.5f, ""});
    scene.detailMeshes.push_back(SDetailMeshData{"Props/Crate.fbx", SVector3{-30.0f, 0.0f, 5.0f}, 0.0f, 1.0f, ""});
    const std::string path = assetPath("Forest.scene");
    writeSceneFile(path, scene);
    load(path);
    ASSERT_TRUE(boxes.empty()) << boxes.back().second;

    const std::vector<Forests::TreeRef> trees = engine.vegetationManager->treeLoader->getTrees();
    ASSERT_EQ(trees.size(), 2u) << "the cube model has one entity";
    EXPECT_TRUE(trees[0].entity);
    EXPECT_EQ(trees[0].entity, trees[1].entity) << "placements share the model's template";
    EXPECT_EQ(trees[0].entity->getMesh()->getOrigin(), "Props/Crate.fbx");
    // rfind with start position 0 can match only at the beginning of the name, so the test is
    // "starts with". The scene holds nothing but detail meshes, so any other top-level node would
    // be an instance made just to get at the model's entities.
    for (Ogre::Node* node : manager->getRootSceneNode()->getChildren())
        EXPECT_EQ(node->getName().rfind("PagedGeometry_root_", 0), 0u) << node->getName() << " is left in the scene";

    save(assetPath("ForestAgain.scene"));
    SScene saved;
    readSceneFile(assetPath("ForestAgain.scene"), saved);
    ASSERT_EQ(saved.detailMeshes.size(), 2u);
    EXPECT_EQ(saved.detailMeshes[0].path, "Props/Crate.fbx");
    EXPECT_FLOAT_EQ(saved.detailMeshes[0].scale, 1.5f);
}

// Two projects opened one after the other in one process, as the tests of this program are: the second start keeps
// nothing of the first project's assets. The first project's model resource is freed with its engine, and a model
// the second one makes at that address must not pass for it.
TEST(SceneEntitiesSessions, aSecondStartTakesNoGuidOrAssetOfTheFirstProject)
{
    // Both projects get the same bytes under the same asset path, so neither content nor path can
    // account for different GUIDs.
    const std::string crate = TestModels::binaryFbx(*TestModels::cubeScene(false, false));
    std::string firstGuid;
    {
        TempFolder first{"scene-files-first"};
        first.writeFile("Assets/Props/Crate.fbx", crate);
        EngineTestHost host{first.path()};
        ASSERT_TRUE(host.startWithResources()) << host.error;
        FBXScenePtr model = FBXSceneManager::getSingleton().getByName("Props/Crate.fbx", "Assets");
        ASSERT_TRUE(model);
        // resourceGuids is keyed by the address of the resource. An entry that outlived its model
        // would give the old GUID to whatever is created at that address next.
        ASSERT_TRUE(resourceGuids.count(model.get()));
        firstGuid = resourceGuids.at(model.get());
        EXPECT_EQ(ResourceMap::getGuidByPath("Props/Crate.fbx"), firstGuid);
        // The local pointer shares ownership of the model, so it is let go before the shutdown;
        // otherwise the resource would outlive the engine that made it.
        model.reset();
        host.shutdown();
    }

    TempFolder second{"scene-files-second"};
    second.writeFile("Assets/Props/Crate.fbx", crate);
    EngineTestHost host{second.path()};
    ASSERT_TRUE(host.startWithResources()) << host.error;
    // An unknown GUID gives an empty path, so this shows that the first project's entry is gone
    // from the map.
    EXPECT_EQ(ResourceMap::getPathByGuid(firstGuid), "");
    const std::string secondGuid = ResourceMap::getGuidByPath("Props/Crate.fbx");
    EXPECT_FALSE(secondGuid.empty());
    EXPECT_NE(secondGuid, firstGuid) << "the second project's crate is an asset of its own";
    // Goes through all resources and not just the crate, because a reused address could belong to
    // any of them.
    for (const auto& [resource, guid] : resourceGuids)
        EXPECT_NE(guid, firstGuid) << "a resource of the second start has the first project's GUID";

    // A model placed after the start has no GUID yet, so its clip list names it by path only, and a game start of
    // the scene finds it.
    const Ogre::NameValuePairList parameters{
        {"Path",
         second.writeFile("Assets/Characters/Hero.fbx", TestModels::exportScene(*TestModels::walkingScene(), "fbxa"))}};
    FBXScenePtr hero =
        FBXSceneManager::getSingleton().create("Characters/Hero.fbx", "Assets", false, nullptr, &parameters);
    EXPECT_FALSE(resourceGuids.count(hero.get()));
    // The root isn't added to the scene, since only the clip list that the instantiation filled in
    // is of interest.
    Ogre::SceneNode* root = hero->instantiate("", -1);
    ASSERT_TRUE(root);
    auto* list = static_cast<AnimationList*>(asGameObject(root)->getComponent(AnimationList::COMPONENT_TYPE));
    ASSERT_TRUE(list);
    // The empty GUID must stay empty and not be borrowed from another asset; the file name below
    // is then the only thing that leads back to the model.
    EXPECT_EQ(list->fbxGuid, "");
    EXPECT_EQ(list->fbxFileName, "Characters/Hero.fbx");
}

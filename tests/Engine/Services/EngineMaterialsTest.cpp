/*
 * Runs engine.updateMaterials() over small scenes and checks how sub-entities swap a shared
 * material for a clone of their own, and when they don't. A test adds objects through the scene
 * fixture, runs the update one or more times, then reads back material names, texture units and
 * sampler uniforms. SubEntityData holds what has to last between updates: the material a clone
 * came from and the lightmap texture. restoreEntityMaterials() goes the other way and puts the
 * recorded material back. Passes are fetched after an update, because before it a sub-entity still
 * points at the shared material.
 */
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "LightmapTestScene.h"

#include <cstdio>
#include <functional>

#include <OgrePass.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

namespace
{
// The helpers are static so that the captureless lambdas in the change table of the last test can
// call them without a fixture object.
class EngineMaterialsTest : public LightmapTestScene
{
protected:
    // Follows whatever material the sub-entity has at the moment of the call: the shared one
    // before the first update, the clone after it. A returned pass may be kept across updates as
    // long as the same instance stays in place.
    static Ogre::Pass* firstPass(Ogre::SubEntity* subEntity)
    {
        return subEntity->getMaterial()->getTechnique(0)->getPass(0);
    }

    // Goes through the constant's definition to its offset in the integer buffer, where sampler
    // uniforms hold their texture unit index. The lookup throws for a name the program doesn't
    // have, so ask just for uniforms the fragment program really uses.
    static int intUniform(Ogre::Pass* pass, const char* name)
    {
        Ogre::GpuProgramParametersSharedPtr parameters = pass->getFragmentProgramParameters();
        return *parameters->getIntPointer(parameters->getConstantDefinition(name).physicalIndex);
    }

    // The position of a name in the result is the unit's index, so comparing whole lists checks
    // order and duplicates at once.
    static std::vector<std::string> unitNames(Ogre::Pass* pass)
    {
        std::vector<std::string> names;
        for (Ogre::TextureUnitState* unit : pass->getTextureUnitStates())
            names.push_back(unit->getName());
        return names;
    }
};
}

TEST_F(EngineMaterialsTest, everySubEntityGetsItsOwnFirstTechniqueCloneNamedAfterMaterialNodeAndIndex)
{
    Ogre::MaterialPtr wood = material("Wood");
    ASSERT_EQ(wood->getNumTechniques(), 2u);
    // BaseWhite sits between the two Wood parts to show that the suffix is the sub-entity index
    // and not a count of clones: the second clone ends in 2, not 1.
    Ogre::Entity* crate = entityOf(addObject("Crate_1", quadMesh("crate.mesh", {"Wood", "BaseWhite", "Wood"})));
    Ogre::Entity* other = entityOf(addObject("Crate_2", quadMesh("other.mesh", {"Wood"})));

    engine.updateMaterials();
    const char* const expected[] = {"Wood_Crate_1_Instance_0", "BaseWhite", "Wood_Crate_1_Instance_2"};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(crate->getSubEntity(i)->getMaterialName(), expected[i]) << i;
    EXPECT_EQ(other->getSubEntity(0)->getMaterialName(), "Wood_Crate_2_Instance_0");
    // The clone keeps one of Wood's two techniques, while the source must still have both.
    EXPECT_EQ(crate->getSubEntity(0)->getMaterial()->getNumTechniques(), 1u);
    EXPECT_EQ(wood->getNumTechniques(), 2u) << "the shared material keeps its techniques";
    EXPECT_EQ(SubEntityData::getOriginalMaterial(crate->getSubEntity(0)), wood);
    EXPECT_FALSE(SubEntityData::getOriginalMaterial(crate->getSubEntity(1))) << "BaseWhite without original";

    // Later frames only redo the pass set-up: the same instances stay.
    const Ogre::MaterialPtr instance = crate->getSubEntity(0)->getMaterial();
    // A second clone here would change the pointer, even if it were given the same name.
    engine.updateMaterials();
    EXPECT_EQ(crate->getSubEntity(0)->getMaterial(), instance);

    // OGRE's fallback to BaseWhite is undone from the recorded original.
    crate->getSubEntity(0)->setMaterialName("BaseWhite");
    // BaseWhite is not taken for a new choice of material here, because Wood is still recorded as
    // the original. A different material set by hand is treated otherwise, as the Stone test below
    // shows.
    engine.updateMaterials();
    EXPECT_EQ(crate->getSubEntity(0)->getMaterial(), instance);

    // Restoring has three effects checked below: Wood is back, the record of the original is
    // cleared, and the clone is gone from the material manager, which frees its name.
    engine.restoreEntityMaterials(crate);
    EXPECT_EQ(crate->getSubEntity(0)->getMaterial(), wood);
    EXPECT_FALSE(SubEntityData::getOriginalMaterial(crate->getSubEntity(0)));
    EXPECT_FALSE(Ogre::MaterialManager::getSingleton().resourceExists("Wood_Crate_1_Instance_0", "Assets"));
}

TEST_F(EngineMaterialsTest, editorObjectsGrassAndEntitiesWithoutNodesKeepTheirMaterials)
{
    // Wood gets cloned on other objects, so what spares this one is the object and not its
    // material.
    Ogre::Entity* gizmo = entityOf(addObject("Gizmo", quadMesh("gizmo.mesh", {"Wood"})));
    Ogre::Entity* grass = entityOf(addObject("Grass", quadMesh("grass.mesh", {"GrassVS_anim_Leaves"})));
    // Created straight from the scene manager and never attached, so there is no node whose name a
    // clone could carry.
    Ogre::Entity* loose = engine.sceneManager->createEntity("loose", quadMesh("loose.mesh", {"Stone"}));
    engine.updateMaterials();
    EXPECT_EQ(gizmo->getSubEntity(0)->getMaterialName(), "Wood");
    EXPECT_EQ(loose->getSubEntity(0)->getMaterialName(), "Stone");
    EXPECT_EQ(grass->getSubEntity(0)->getMaterialName(), "GrassVS_anim_Leaves");
    // The two authored units are all there is; a pass that is set up gets five shadow units more
    // and would show 7.
    EXPECT_EQ(firstPass(grass->getSubEntity(0))->getNumTextureUnitStates(), 2u) << "no shadow-map units on grass";
}

TEST_F(EngineMaterialsTest, lightmapUnitIsBoundWhileTheObjectIsLightmapStaticAndRemovedAfterwards)
{
    GameObject* crate = addObject("Crate_1", quadMesh("crate.mesh", {"Wood"}));
    Ogre::SubEntity* subEntity = entityOf(crate)->getSubEntity(0);
    const Ogre::TexturePtr lightmap = solidTexture("crate_lightmap", Ogre::ColourValue::Blue);
    // The texture alone has no effect. The unit needs both this and lightmapStatic, which is why
    // the first update leaves it out.
    SubEntityData::setLightmapTexture(subEntity, lightmap);

    engine.updateMaterials();
    // This pointer is used through all the following updates, which works because toggling
    // lightmapStatic changes the instance in place and doesn't clone again.
    Ogre::Pass* pass = firstPass(subEntity);
    EXPECT_EQ(pass->getNumTextureUnitStates(), 7u) << "not lightmap static: two authored and five shadow units";
    EXPECT_FALSE(pass->getTextureUnitState("Lightmap"));

    crate->lightmapStatic = true;
    engine.updateMaterials();
    // The repeated update would expose a unit that is appended on each frame: the list must stay
    // at 2 authored + 5 shadow + 1 lightmap = 8 names.
    engine.updateMaterials();
    const std::vector<std::string> lit = {"0",          "1",          "shadowMap0",     "shadowMap1",
                                          "shadowMap2", "shadowMap3", "shadowMapPoint", "Lightmap"};
    EXPECT_EQ(unitNames(pass), lit) << "the unit goes at the end once, after the shadow units made the frame before";
    EXPECT_EQ(pass->getTextureUnitState("Lightmap")->_getTexturePtr(), lightmap);
    EXPECT_EQ(intUniform(pass, "useLightMap"), 1);
    // Samplers hold the index of their unit: the lightmap is last of eight, so 7, and shadowMap0
    // comes right after authored units 0 and 1, so 2.
    EXPECT_EQ(intUniform(pass, "lightMap"), 7);
    EXPECT_EQ(intUniform(pass, "shadowMap0"), 2);
    EXPECT_FALSE(material("Wood")->getTechnique(0)->getPass(0)->getTextureUnitState("Lightmap"))
        << "the shared material is untouched";

    crate->lightmapStatic = false;
    // Removing the unit must also reset useLightMap, or the program would go on being told that a
    // lightmap is bound.
    engine.updateMaterials();
    EXPECT_FALSE(pass->getTextureUnitState("Lightmap"));
    EXPECT_EQ(pass->getNumTextureUnitStates(), 7u);
    EXPECT_EQ(intUniform(pass, "useLightMap"), 0);
}

TEST_F(EngineMaterialsTest, lightmapUnitOfAFreshInstanceComesRightAfterTheAuthoredUnitsAndShadowUnitsFollow)
{
    GameObject* crate = addObject("Crate_1", quadMesh("crate.mesh", {"Wood"}));
    Ogre::SubEntity* subEntity = entityOf(crate)->getSubEntity(0);
    SubEntityData::setLightmapTexture(subEntity, solidTexture("crate_lightmap", Ogre::ColourValue::Blue));
    // Set before the first update, so the clone gets its lightmap unit before any shadow units
    // exist. In the previous test the shadow units were there first.
    crate->lightmapStatic = true;

    engine.updateMaterials();
    Ogre::Pass* pass = firstPass(subEntity);
    // Authored units take 0 and 1, the lightmap 2, and the shadow maps start at 3.
    EXPECT_EQ(pass->getTextureUnitStateIndex(pass->getTextureUnitState("Lightmap")), 2u);
    EXPECT_EQ(intUniform(pass, "lightMap"), 2);
    EXPECT_EQ(intUniform(pass, "shadowMap0"), 3);

    crate->lightmapStatic = false;
    // With unit 2 gone each shadow unit slides down by one. The sampler values have to be written
    // again, otherwise shadowMap0 would still read unit 3.
    engine.updateMaterials();
    EXPECT_EQ(intUniform(pass, "shadowMap0"), 2) << "the shadow units moved down and their samplers follow";
}

TEST_F(EngineMaterialsTest, aMaterialSetOverTheInstanceGetsItsOwnCloneInsteadOfTheObjectsLightmap)
{
    GameObject* crate = addObject("Crate_1", quadMesh("crate.mesh", {"Wood"}));
    Ogre::SubEntity* subEntity = entityOf(crate)->getSubEntity(0);
    SubEntityData::setLightmapTexture(subEntity, solidTexture("crate_lightmap", Ogre::ColourValue::Blue));
    crate->lightmapStatic = true;
    engine.updateMaterials();

    // Replaces the Wood instance while Wood is still recorded as the original, so the update has
    // to notice that the current material is neither that instance nor the fallback.
    subEntity->setMaterial(material("Stone"));
    engine.updateMaterials();
    EXPECT_EQ(subEntity->getMaterialName(), "Stone_Crate_1_Instance_0");
    EXPECT_EQ(SubEntityData::getOriginalMaterial(subEntity), material("Stone"));
    EXPECT_TRUE(firstPass(subEntity)->getTextureUnitState("Lightmap"));
    EXPECT_FALSE(material("Stone")->getTechnique(0)->getPass(0)->getTextureUnitState("Lightmap"));
    // Neither the lightmap nor the shadow units may leak into the shared material, which other
    // objects could be using.
    EXPECT_EQ(material("Stone")->getTechnique(0)->getPass(0)->getNumTextureUnitStates(), 2u);

    engine.restoreEntityMaterials(entityOf(crate));
    EXPECT_EQ(subEntity->getMaterial(), material("Stone")) << "restoring gives back what was set last";
}

TEST_F(EngineMaterialsTest, aCopiedEntityWithTheSourcesInstanceGetsAnInstanceOfItsOwn)
{
    Ogre::Entity* source = entityOf(addObject("Crate_1", quadMesh("crate.mesh", {"Wood"})));
    engine.updateMaterials();
    Ogre::Entity* copy = entityOf(addObject("Crate_2", source->getMesh()));
    // Builds by hand the state of a copied entity: it shows the source's instance and has Wood
    // recorded as its original.
    copy->getSubEntity(0)->setMaterial(source->getSubEntity(0)->getMaterial());
    SubEntityData::setOriginalMaterial(copy->getSubEntity(0), material("Wood"));

    engine.updateMaterials();
    // The name is built from the recorded original. Cloning the instance itself would have chained
    // the names, as in Wood_Crate_1_Instance_0_Crate_2_Instance_0.
    EXPECT_EQ(copy->getSubEntity(0)->getMaterialName(), "Wood_Crate_2_Instance_0");
    EXPECT_EQ(SubEntityData::getOriginalMaterial(copy->getSubEntity(0)), material("Wood"));
    EXPECT_EQ(source->getSubEntity(0)->getMaterialName(), "Wood_Crate_1_Instance_0");
}

TEST_F(EngineMaterialsTest, aLightmappedObjectOnTheSharedFallbackMaterialGetsAClone)
{
    GameObject* box = addObject("Box", quadMesh("box.mesh", {"BaseWhite"}));
    Ogre::SubEntity* subEntity = entityOf(box)->getSubEntity(0);
    SubEntityData::setLightmapTexture(subEntity, solidTexture("box_lightmap", Ogre::ColourValue::Blue));
    engine.updateMaterials();
    EXPECT_EQ(subEntity->getMaterialName(), "BaseWhite") << "without a lightmap BaseWhite stays";

    // The flag turns BaseWhite from a material to leave alone into one to clone, since a lightmap
    // unit on the shared material would reach all its users.
    box->lightmapStatic = true;
    engine.updateMaterials();
    EXPECT_EQ(subEntity->getMaterialName(), "BaseWhite_Box_Instance_0");
    EXPECT_EQ(SubEntityData::getOriginalMaterial(subEntity)->getName(), "BaseWhite");
}

TEST_F(EngineMaterialsTest, eachRenderedFrameSetsUpTheInstanceMaterials)
{
    Ogre::Entity* crate = entityOf(addObject("Crate_1", quadMesh("crate.mesh", {"Wood"})));
    host.renderFrame();
    EXPECT_EQ(crate->getSubEntity(0)->getMaterialName(), "Wood_Crate_1_Instance_0");

    // Puts Wood back first, so that finding Wood after the next frame proves that the frame did no
    // set-up.
    engine.restoreEntityMaterials(crate);
    engine.frameProcessingEnabled = false;
    host.renderFrame();
    // The engine isn't part of the fixture object, so the flag is switched back on here and not
    // left off for later code.
    engine.frameProcessingEnabled = true;
    EXPECT_EQ(crate->getSubEntity(0)->getMaterialName(), "Wood") << "nothing while frame processing is off";
}

// Frames skip the set-up of entities that nothing changed since their last one, so each kind of change must
// still reach the entity on the next frame. The sampler uniform is spoilt before every change: the set-up puts
// it back, a skipped entity keeps it spoilt.
TEST_F(EngineMaterialsTest, aFrameSetsUpAgainOnlyTheEntitiesWhoseMaterialsChanged)
{
    // Each row makes one change between two updates. setUpAgain says whether the next update must
    // notice it, and the %zu in the name takes the case number.
    const struct
    {
        const char* change;
        std::function<void(GameObject*, Ogre::SubEntity*)> make;
        bool setUpAgain;
        const char* materialAfter; // for the node "Crate_<case>"; the renamed one is "Renamed_<case>"
    } cases[] = {
        {"nothing", [](GameObject*, Ogre::SubEntity*) {}, false, "Wood_Crate_%zu_Instance_0"},
        {"another material set", [](GameObject*, Ogre::SubEntity* sub) { sub->setMaterial(material("Stone")); },
         true, "Stone_Crate_%zu_Instance_0"},
        {"OGRE's fallback set", [](GameObject*, Ogre::SubEntity* sub) { sub->setMaterialName("BaseWhite"); }, true,
         "Wood_Crate_%zu_Instance_0"},
        {"the node renamed",
         [](GameObject* object, Ogre::SubEntity*)
         { static_cast<EngineSceneManager*>(engine.sceneManager)->renameSceneNode(object, "Renamed_" + object->getName()); },
         true, "Wood_Renamed_Crate_%zu_Instance_0"},
        {"made lightmap static", [](GameObject* object, Ogre::SubEntity*) { object->lightmapStatic = true; }, true,
         "Wood_Crate_%zu_Instance_0"},
        {"a texture unit added", [](GameObject*, Ogre::SubEntity* sub) { firstPass(sub)->createTextureUnitState(); },
         true, "Wood_Crate_%zu_Instance_0"},
        {"the fragment program reloaded",
         [](GameObject*, Ogre::SubEntity* sub) { firstPass(sub)->getFragmentProgram()->reload(); },
         true, "Wood_Crate_%zu_Instance_0"},
        {"the material reloaded", [](GameObject*, Ogre::SubEntity* sub) { sub->getMaterial()->_dirtyState(); }, true,
         "Wood_Crate_%zu_Instance_0"},
        {"another lightmap baked for a lightmap-static object",
         [](GameObject* object, Ogre::SubEntity* sub)
         {
             // Two frames settle the lightmap unit's set-up, as for a new object.
             object->lightmapStatic = true;
             engine.updateMaterials();
             engine.updateMaterials();
             // The two updates above have already repaired the uniform, so it is spoilt again to
             // make the new texture the one change left to detect.
             firstPass(sub)->getFragmentProgramParameters()->setNamedConstant("shadowMap0", 99);
             SubEntityData::setLightmapTexture(sub, solidTexture(object->getName() + "_rebaked", Ogre::ColourValue::Red));
         },
         true, "Wood_Crate_%zu_Instance_0"},
    };
    // Each case has objects and instance materials of its own; the earlier cases' objects stay, unchanged.
    size_t index = 0;
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.change);
        // Numbering starts at 1, so the row "nothing" works on Crate_1 and the renamed node is
        // Renamed_Crate_4.
        ++index;
        const std::string name = "Crate_" + std::to_string(index);
        GameObject* crate = addObject(name, quadMesh(name + ".mesh", {"Wood"}));
        Ogre::SubEntity* subEntity = entityOf(crate)->getSubEntity(0);
        SubEntityData::setLightmapTexture(subEntity, solidTexture(name + "_lightmap", Ogre::ColourValue::Blue));
        engine.updateMaterials();
        // The second update lets the entity settle, so that any set-up seen later comes from the
        // change under test.
        engine.updateMaterials();
        ASSERT_EQ(subEntity->getMaterialName(), "Wood_" + name + "_Instance_0");

        // 99 is far above any unit index in these passes, which have about eight units, so it
        // can't be mistaken for a correct value.
        firstPass(subEntity)->getFragmentProgramParameters()->setNamedConstant("shadowMap0", 99);
        test.make(crate, subEntity);
        engine.updateMaterials();
        char expected[64];
        std::snprintf(expected, sizeof expected, test.materialAfter, index);
        EXPECT_EQ(subEntity->getMaterialName(), expected);
        // Fetched again because some changes, such as setting Stone, leave the sub-entity with
        // another instance and so another pass.
        Ogre::Pass* pass = firstPass(subEntity);
        const int sampler = intUniform(pass, "shadowMap0");
        if (test.setUpAgain)
            EXPECT_EQ(sampler, int(pass->getTextureUnitStateIndex(pass->getTextureUnitState("shadowMap0"))));
        else
            EXPECT_EQ(sampler, 99) << "an unchanged entity is not set up again";
        // Every case has a lightmap texture set, but just the two that turn on lightmapStatic may
        // end up with the unit.
        EXPECT_EQ(bool(pass->getTextureUnitState("Lightmap")), crate->lightmapStatic);
    }
}

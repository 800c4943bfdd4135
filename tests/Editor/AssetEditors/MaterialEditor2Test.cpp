// The material panel in the real editor: its top rows, the picture of the material on a box that leaves nothing
// behind, a rebuild telling its change callback, and a changed material given anew to the scene's entities and
// its sky box.
#include "Support/Editor/EditorSession.h"

#include "Editor/AssetEditors/MaterialEditor2.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/TreeView.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/Services/Engine.h"

#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>
#include <gtest/gtest.h>

namespace
{
// The colour is script text such as "1 0 0". With source1 and src_manual the unit puts out that
// constant whatever the texture or light, so the drawn box and the unit's first colour argument
// both tell which state of the material is in use.
std::string unlitMaterial(const std::string& name, const char* colour)
{
    return "material " + name + "\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tlighting off\n\t\t\ttexture_unit\n\t\t\t{\n"
           "\t\t\t\tcolour_op_ex source1 src_manual src_current " + colour + "\n\t\t\t}\n\t\t}\n\t}\n}\n";
}

// Reads back the constant that unlitMaterial wrote or a test changed. The material needs a first
// technique with a pass and a texture unit.
Ogre::ColourValue manualColour(const Ogre::MaterialPtr& material)
{
    return material->getTechnique(0)->getPass(0)->getTextureUnitState(0)->getColourBlendMode().colourArg1;
}

class MaterialPanel : public ::testing::Test
{
protected:
    // The file has to be on disk before the editor starts. The two turns then leave its material
    // in the "Assets" group, where the lookup finds it.
    void SetUp() override
    {
        editor.folder.writeFile("Project/Assets/Materials/Red.material", unlitMaterial("Materials/Red.material", "1 0 0"));
        ASSERT_TRUE(editor.start());
        editor.turns(2);
        red = Ogre::MaterialManager::getSingleton().getByName("Materials/Red.material", "Assets");
        ASSERT_TRUE(red);
        red->load();
    }
    void TearDown() override
    {
        // The material pointer goes before the editor stops, since nothing of OGRE may be held
        // beyond that point.
        red.reset();
        editor.stop();
    }

    // The name serves the entity and its node, so it must be new to the scene.
    // setupEntityMaterials then swaps the shared material for an instance of the entity's own; an
    // entity with BaseWhite keeps BaseWhite itself.
    Ogre::Entity* addCube(const std::string& name, const std::string& material)
    {
        Ogre::Entity* entity = engine.sceneManager->createEntity(name, Ogre::SceneManager::PT_CUBE);
        entity->setMaterialName(material, "Assets");
        engine.sceneManager->getRootSceneNode()->createChildSceneNode(name)->attachObject(entity);
        engine.setupEntityMaterials(entity);
        return entity;
    }

    EditorSession editor;
    Ogre::MaterialPtr red;
};
}

TEST_F(MaterialPanel, showsTheNameAndFileAndRendersTheMaterialOnABoxThatGoesAgain)
{
    // Counted before the panel exists, so that a scene manager left over from drawing the preview
    // shows as a difference.
    const size_t sceneManagers = Ogre::Root::getSingleton().getSceneManagers().size();
    auto* panel = new MaterialEditor2();
    panel->init(red, red, true);
    EXPECT_EQ(Ogre::Root::getSingleton().getSceneManagers().size(), sceneManagers) << "the box's scene is gone";
    EXPECT_TRUE(engine.sceneManager->getMovableObjects("ManualObject").empty());

    ASSERT_EQ(panel->properties.size(), 2u);
    EXPECT_EQ(panel->properties[0]->name, "Rendering type");
    EXPECT_EQ(panel->properties[1]->name, "Passes");
    ASSERT_EQ(panel->properties[1]->children.size(), 1u);
    EXPECT_EQ(panel->properties[1]->children[0]->name, "Pass 0");

    // The box in the middle of the picture is red, its corner is the background.
    ASSERT_TRUE(panel->previewImage);
    const unsigned size = MaterialEditor2::PREVIEW_SIZE;
    Ogre::PixelBox pixels(size, size, 1, Ogre::PF_BYTE_RGBA);
    // The pixel box does not own memory: it points into this vector, which must stay alive and
    // keep its size while the box is read.
    std::vector<unsigned char> bytes(pixels.getConsecutiveSize());
    pixels.data = bytes.data();
    panel->previewImage->getBuffer()->blitToMemory(pixels);
    const Ogre::ColourValue centre = pixels.getColourAt(size / 2, size / 2, 0);
    // One pixel in from the edge lies outside the box's outline and shows the background grey of
    // 0.2, which is 51 of 255 in an 8-bit channel.
    const Ogre::ColourValue corner = pixels.getColourAt(1, 1, 0);
    EXPECT_GT(centre.r, 0.9f);
    EXPECT_LT(centre.g, 0.1f);
    EXPECT_NEAR(corner.r, 0.2f, 0.02f);

    // A rebuild asked for builds the rows once, at the end of the tree's update, and tells the callback.
    int changes = 0;
    panel->onChange = [&changes] { ++changes; };
    // From here on the panel belongs to the inspector, and the test does not delete it.
    inspectorWindow->setEditor(panel);
    editor.turns(1);
    // This call asks for the rebuild without doing it: the count stays 0 until the tree's next
    // update and is 1 after it, even though two turns run.
    panel->updateEditor();
    EXPECT_EQ(changes, 0) << "not in the middle of drawing";
    editor.turns(2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(panel->properties.size(), 2u);
    inspectorWindow->setEditor(nullptr);
    editor.turns(1);
}

TEST_F(MaterialPanel, aChangedMaterialReachesEveryInstanceButBaseWhiteAndTheSkyBox)
{
    Ogre::Entity* box = addCube("Box", "Materials/Red.material");
    Ogre::Entity* crate = addCube("Crate", "Materials/Red.material");
    Ogre::Entity* plain = addCube("Plain", "BaseWhite");
    const Ogre::MaterialPtr boxInstance = box->getSubEntity(0)->getMaterial();
    // The instance's name is the source's name, the entity's name and the sub-entity's index
    // joined together, so it differs for each user of the material.
    ASSERT_EQ(boxInstance->getName(), "Materials/Red.material_Box_Instance_0");
    engine.sceneManager->setSkyBox(true, "Materials/Red.material", 1300, true, Ogre::Quaternion::IDENTITY, "Assets");

    // The file's material changes in memory (a texture rename does so): the instances are still the old copies.
    red->getTechnique(0)->getPass(0)->getTextureUnitState(0)->setColourOperationEx(
        Ogre::LBX_SOURCE1, Ogre::LBS_MANUAL, Ogre::LBS_CURRENT, Ogre::ColourValue::Green);
    ASSERT_EQ(manualColour(boxInstance), Ogre::ColourValue::Red);

    // The inspector's way: the panel edits the box's instance next to its source.
    MaterialEditor2 panel;
    // The panel must hold the box's instance before the reload, as the reload replaces that
    // instance and the panel has to move on to the new one.
    panel.setMaterial(boxInstance, red);
    panel.reloadMaterial(boxInstance, red);
    for (Ogre::Entity* entity : {box, crate})
    {
        SCOPED_TRACE(entity->getName());
        const Ogre::MaterialPtr now = entity->getSubEntity(0)->getMaterial();
        EXPECT_EQ(now->getName(), "Materials/Red.material_" + entity->getName() + "_Instance_0");
        EXPECT_EQ(manualColour(now), Ogre::ColourValue::Green);
        EXPECT_EQ(SubEntityData::getOriginalMaterial(entity->getSubEntity(0)), red);
    }
    // The test still holds the old instance, so a new one cannot sit at the same address and the
    // comparison is sound.
    EXPECT_NE(box->getSubEntity(0)->getMaterial(), boxInstance) << "a fresh instance";
    EXPECT_EQ(panel.getMaterial(), box->getSubEntity(0)->getMaterial()) << "the panel follows its sub-entity";
    EXPECT_EQ(plain->getSubEntity(0)->getMaterial()->getName(), "BaseWhite");
    EXPECT_FALSE(SubEntityData::getOriginalMaterial(plain->getSubEntity(0)));

    ASSERT_TRUE(engine.sceneManager->isSkyBoxEnabled());
    auto* sky = dynamic_cast<Ogre::ManualObject*>(engine.sceneManager->getSkyBoxNode()->getAttachedObject(0));
    ASSERT_NE(sky, nullptr);
    // The sky box draws the file's material itself, not an instance of it, and setting it up again
    // must keep its other parameters, such as the distance of 1300.
    EXPECT_EQ(sky->getSections().front()->getMaterial(), red);
    EXPECT_EQ(engine.sceneManager->getSkyBoxGenParameters().skyBoxDistance, 1300);

    // The asset browser's way: no edited material, a panel made for the call; the preview is left alone.
    red->getTechnique(0)->getPass(0)->getTextureUnitState(0)->setColourOperationEx(
        Ogre::LBX_SOURCE1, Ogre::LBS_MANUAL, Ogre::LBS_CURRENT, Ogre::ColourValue::Blue);
    {
        MaterialEditor2 once;
        once.reloadMaterial(Ogre::MaterialPtr(), red);
        EXPECT_FALSE(once.previewImage);
    }
    EXPECT_EQ(manualColour(crate->getSubEntity(0)->getMaterial()), Ogre::ColourValue::Blue);
    EXPECT_EQ(manualColour(box->getSubEntity(0)->getMaterial()), Ogre::ColourValue::Blue);
    // Were the box's instance taken for the source, the copy's name would get the suffix twice. No
    // such material may exist.
    EXPECT_FALSE(Ogre::MaterialManager::getSingleton().resourceExists("Materials/Red.material_Box_Instance_0_Instance_0",
                                                                      "Assets"));
    // The changed scene is drawn for two turns before the editor stops.
    editor.turns(2);
}

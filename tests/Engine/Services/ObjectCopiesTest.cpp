/*
 * Checks how engine.copyAttachedObject rebuilds an object from one scene node as a new object on
 * another. Tests give a source object values that are easy to tell apart, have it copied, cast the
 * result to its expected class and compare field by field. The casts matter, since the copy
 * arrives as a plain MovableObject. Entities need a second step: their copy starts on a default
 * material and gets its own from engine.updateMaterials. Canvases and billboard sets leave the
 * target node empty.
 */
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/GUI/Empty.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIText.h"
#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreBillboardSet.h>
#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreParticleAffector.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemRenderer.h>
#include <OgreSceneManager.h>
#include <OgreSubEntity.h>
#include <OgreTextureManager.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Holds an engine with two sibling nodes under the root, one for the original and one for its
// copy. A test that makes a second copy creates more nodes, because the target must be empty for
// copyOf to count correctly.
class ObjectCopiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        manager = engine.sceneManager;
        root = manager->getRootSceneNode();
        source = root->createChildSceneNode("Source");
        // The copy takes its name from this node, which copyOf checks.
        target = root->createChildSceneNode("Clone_Object_1");
    }

    // Copies the object onto the target and hands back what the target then carries (null for nothing).
    Ogre::MovableObject* copyOf(Ogre::MovableObject* original)
    {
        // The original is attached first, so it is copied from a node as it would be in a scene.
        // Use this once per test for objects that can be copied: a second copy would put two
        // objects on the target and fail the count.
        source->attachObject(original);
        engine.copyAttachedObject(original, target);
        if (target->numAttachedObjects() == 0)
            return nullptr;
        EXPECT_EQ(target->numAttachedObjects(), 1u);
        Ogre::MovableObject* copy = target->getAttachedObject(0);
        EXPECT_EQ(copy->getName(), "Clone_Object_1");
        EXPECT_NE(copy, original);
        return copy;
    }

    // Registers a blank 4 by 4 texture under the name, so UI elements can refer to an image
    // without a file on disk. The texture manager keeps it, so callers may drop the result.
    Ogre::TexturePtr texture(const std::string& name)
    {
        return Ogre::TextureManager::getSingleton().createManual(name, "Assets", Ogre::TEX_TYPE_2D, 4, 4, 0,
                                                                 Ogre::PF_BYTE_RGBA);
    }

    // Must stay above the host, whose initialiser uses its path.
    TempFolder project{"object-copies"};
    EngineTestHost host{project.path()};
    // These four are borrowed from the engine, filled in after the host has started and not to be
    // deleted here.
    Ogre::SceneManager* manager = nullptr;
    Ogre::SceneNode* root = nullptr;
    Ogre::SceneNode* source = nullptr;
    Ogre::SceneNode* target = nullptr;
};

// An instance material belongs to one entity, so the copy must not share it: changing one object
// would change the other. The copy carries the original forward instead, and the next material
// update makes a new instance from it.
TEST_F(ObjectCopiesTest, anEntityShowingInstanceMaterialsIsCopiedWithTheDefaultMaterialUntilItsOwnAreMade)
{
    Ogre::MeshManager::getSingleton().createPlane("CopyPlane", "General", Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), 1, 1,
                                                  1, 1, true, 1, 1, 1, Ogre::Vector3::UNIT_Z);
    Ogre::Entity* entity = manager->createEntity("SourceEntity", "CopyPlane");
    Ogre::MaterialPtr original = Ogre::MaterialManager::getSingleton().create("Bricks", "General");
    Ogre::MaterialPtr instance = original->clone("Bricks_Source_0");
    entity->getSubEntity(0)->setMaterial(instance);
    // This record of the original is what marks the sub-entity's material as an instance. The
    // plain entity further down has no such record, and its copy simply shares the material.
    SubEntityData::setOriginalMaterial(entity->getSubEntity(0), original);

    auto* copy = dynamic_cast<Ogre::Entity*>(copyOf(entity));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getMesh(), entity->getMesh());
    // BaseWhite is a temporary state: the original is already recorded on the copy, but its
    // instance is not made yet.
    EXPECT_EQ(copy->getSubEntity(0)->getMaterialName(), "BaseWhite");
    EXPECT_EQ(SubEntityData::getOriginalMaterial(copy->getSubEntity(0)), original);
    EXPECT_EQ(copy->getQueryFlags(), 2u);
    // The source keeps its own instance material.
    EXPECT_EQ(entity->getSubEntity(0)->getMaterial(), instance);
    // The next material set-up gives the copy an instance material of its own, named after its node.
    engine.updateMaterials();
    const std::string copyMaterial = copy->getSubEntity(0)->getMaterialName();
    // The three checks rule out the default still showing, the source's instance being shared, and
    // a name that does not lead back to the copy's own node.
    EXPECT_NE(copyMaterial, "BaseWhite");
    EXPECT_NE(copyMaterial, instance->getName());
    EXPECT_NE(copyMaterial.find("Clone_Object_1"), std::string::npos) << copyMaterial;
    EXPECT_EQ(SubEntityData::getOriginalMaterial(copy->getSubEntity(0)), original);

    // Without an instance material the copy shows what the source shows.
    Ogre::Entity* plain = manager->createEntity("PlainEntity", "CopyPlane");
    plain->getSubEntity(0)->setMaterial(original);
    // A fresh node, since the target already holds the first copy.
    Ogre::SceneNode* other = root->createChildSceneNode("Clone_Object_2");
    engine.copyAttachedObject(plain, other);
    auto* plainCopy = static_cast<Ogre::Entity*>(other->getAttachedObject(0));
    EXPECT_EQ(plainCopy->getSubEntity(0)->getMaterial(), original);
    // No original is recorded here, because the copy shows a shared material and not an instance.
    EXPECT_FALSE(SubEntityData::getOriginalMaterial(plainCopy->getSubEntity(0)));
}

// One row of the light table. When hasKind is false the light gets no custom parameter, and the
// kind value is ignored.
struct LightCase
{
    Ogre::Light::LightTypes ogreType;
    bool hasKind;
    float kind;
    Ogre::Light::LightTypes expected;
};

// The editor's kind sits in x of custom parameter 1: 0 is point, 1 is spotlight, 2 is directional.
// It wins over the OGRE type when it is one of these; otherwise the OGRE type stands.
TEST_F(ObjectCopiesTest, aLightTakesItsTypeFromTheEditorKindAndFallsBackToItsOgreType)
{
    // In the first three rows the OGRE type differs from the expected one, so they pass only if
    // the kind decides. The 7 is outside the known kinds, and the last two rows have none.
    const LightCase cases[] = {
        {Ogre::Light::LT_POINT, true, 1.0f, Ogre::Light::LT_SPOTLIGHT},
        {Ogre::Light::LT_SPOTLIGHT, true, 2.0f, Ogre::Light::LT_DIRECTIONAL},
        {Ogre::Light::LT_DIRECTIONAL, true, 0.0f, Ogre::Light::LT_POINT},
        {Ogre::Light::LT_SPOTLIGHT, true, 7.0f, Ogre::Light::LT_SPOTLIGHT}, // an unknown kind keeps the type
        {Ogre::Light::LT_SPOTLIGHT, false, 0.0f, Ogre::Light::LT_SPOTLIGHT},
        {Ogre::Light::LT_DIRECTIONAL, false, 0.0f, Ogre::Light::LT_DIRECTIONAL},
    };
    int index = 0;
    for (const LightCase& entry : cases)
    {
        SCOPED_TRACE(index);
        // Each case needs nodes and a light with new names, because OGRE refuses a name already in
        // use.
        Ogre::SceneNode* from = root->createChildSceneNode("LightSource" + std::to_string(index));
        Ogre::SceneNode* to = root->createChildSceneNode("LightCopy" + std::to_string(index));
        // The trace has already stored the number, so raising it here does not change the label of
        // a failing case.
        ++index;
        Ogre::Light* light = manager->createLight(from->getName());
        light->setType(entry.ogreType);
        if (entry.hasKind)
            light->setCustomParameter(1, Ogre::Vector4(entry.kind, 0, 0, 0));
        from->attachObject(light);
        // OGRE throws when a custom parameter that was never set is read, so the rows without a
        // kind would fail here if the copy read it unguarded.
        ASSERT_NO_THROW(engine.copyAttachedObject(light, to));
        auto* copy = dynamic_cast<Ogre::Light*>(to->getAttachedObject(0));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getType(), entry.expected);
        // The copy always carries a kind, so the editor can read it like any light's.
        ASSERT_NO_THROW(copy->getCustomParameter(1));
        if (entry.hasKind)
        {
            // The raw value is carried over even when it is unknown: the copy of the row with 7
            // still holds 7.
            EXPECT_FLOAT_EQ(copy->getCustomParameter(1).x, entry.kind);
        }
        else
        {
            // A light without a kind gets one derived from its OGRE type. Only a spotlight and a
            // directional light reach this branch, giving 1 and 2; a new row for a point light
            // would need its own value here.
            EXPECT_FLOAT_EQ(copy->getCustomParameter(1).x, entry.ogreType == Ogre::Light::LT_SPOTLIGHT ? 1.0f : 2.0f);
        }
    }
}

// The values are all different from one another within a group, such as 0.5, 0.1 and 0.01 for the
// attenuation factors, so two swapped fields would be noticed.
TEST_F(ObjectCopiesTest, aLightKeepsItsColoursAttenuationShadowAndBakeSettings)
{
    Ogre::Light* light = manager->createLight("SourceLight");
    // Kind 1 makes the copy a spotlight, the type for which the cone angles and falloff set below
    // have a meaning.
    light->setCustomParameter(1, Ogre::Vector4(1, 0, 0, 0));
    light->setDiffuseColour(Ogre::ColourValue(1, 0.5f, 0.25f));
    light->setSpecularColour(Ogre::ColourValue(0.1f, 0.2f, 0.3f));
    light->setAttenuation(40, 0.5f, 0.1f, 0.01f);
    light->setPowerScale(3.0f);
    light->setCastShadows(false);
    light->setSpotlightRange(Ogre::Degree(20), Ogre::Degree(50), 2.0f);
    // Bias and light mode are not part of OGRE's own light; they live in the engine's data reached
    // through asEngineLight, so they have to be copied separately.
    asEngineLight(light)->shadowBias = 0.002f;
    asEngineLight(light)->lightMode = EngineLight::Mixed;

    auto* copy = dynamic_cast<Ogre::Light*>(copyOf(light));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDiffuseColour(), Ogre::ColourValue(1, 0.5f, 0.25f));
    EXPECT_EQ(copy->getSpecularColour(), Ogre::ColourValue(0.1f, 0.2f, 0.3f));
    EXPECT_FLOAT_EQ(copy->getAttenuationRange(), 40);
    EXPECT_FLOAT_EQ(copy->getAttenuationConstant(), 0.5f);
    EXPECT_FLOAT_EQ(copy->getAttenuationLinear(), 0.1f);
    EXPECT_FLOAT_EQ(copy->getAttenuationQuadric(), 0.01f);
    EXPECT_FLOAT_EQ(copy->getPowerScale(), 3.0f);
    EXPECT_FALSE(copy->getCastShadows());
    EXPECT_FLOAT_EQ(copy->getSpotlightInnerAngle().valueDegrees(), 20);
    EXPECT_FLOAT_EQ(copy->getSpotlightOuterAngle().valueDegrees(), 50);
    EXPECT_FLOAT_EQ(copy->getSpotlightFalloff(), 2.0f);
    EXPECT_FLOAT_EQ(asEngineLight(copy)->shadowBias, 0.002f);
    EXPECT_EQ(asEngineLight(copy)->lightMode, EngineLight::Mixed);
}

TEST_F(ObjectCopiesTest, aCameraKeepsItsProjectionAndClearColour)
{
    // The cast shows that this scene manager hands out the engine's own camera class, which holds
    // the clear colour.
    auto* camera = dynamic_cast<EngineCamera*>(manager->createCamera("SourceCamera"));
    ASSERT_NE(camera, nullptr);
    camera->setNearClipDistance(0.5f);
    camera->setFarClipDistance(800.0f);
    // The field of view is set although the camera becomes orthographic, so the copy is seen to
    // keep both it and the orthographic size.
    camera->setFOVy(Ogre::Degree(75));
    camera->setProjectionType(Ogre::PT_ORTHOGRAPHIC);
    camera->setOrthographicSize(4.0f);
    camera->clearColor = Ogre::ColourValue(0.1f, 0.2f, 0.3f, 1.0f);

    auto* copy = dynamic_cast<EngineCamera*>(copyOf(camera));
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getNearClipDistance(), 0.5f);
    EXPECT_FLOAT_EQ(copy->getFarClipDistance(), 800.0f);
    EXPECT_FLOAT_EQ(copy->getFOVy().valueDegrees(), 75.0f);
    EXPECT_EQ(copy->getProjectionType(), Ogre::PT_ORTHOGRAPHIC);
    EXPECT_FLOAT_EQ(copy->getOrthographicSize(), 4.0f);
    EXPECT_EQ(copy->clearColor, Ogre::ColourValue(0.1f, 0.2f, 0.3f, 1.0f));
}

// An empty has no settings to compare, so the class of the copy is the whole check, along with the
// name and count checked in copyOf.
TEST_F(ObjectCopiesTest, anEmptyIsCopiedAsAnEmpty)
{
    Ogre::MovableObject* copy = copyOf(manager->createMovableObject("SourceEmpty", Empty::MOVABLE_TYPE_NAME));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(dynamic_cast<Empty*>(copy), nullptr);
}

TEST_F(ObjectCopiesTest, aButtonKeepsItsImagesColoursEventsTintAndInteractableFlag)
{
    // Four separate names, so a state image copied into the wrong slot shows up in the name
    // checks.
    texture("normal.png");
    texture("hover.png");
    texture("pressed.png");
    texture("disabled.png");
    // The unchecked cast relies on the type name passed to the factory, which decides the class
    // that is created.
    auto* button = static_cast<UIButton*>(manager->createMovableObject("SourceButton", UIButton::MOVABLE_TYPE_NAME));
    button->setSize(Ogre::Vector2(3, 1));
    button->setAnchor(Ogre::Vector2(0, 1));
    button->alignment = UIElement::BottomRight;
    button->setNormalStateImage("normal.png");
    button->setHoverStateImage("hover.png");
    button->setPressedStateImage("pressed.png");
    button->setDisabledStateImage("disabled.png");
    button->normalColor = Ogre::ColourValue(0.9f, 0.9f, 0.9f);
    button->hoverColor = Ogre::ColourValue(1, 1, 0);
    button->pressedColor = Ogre::ColourValue(0, 1, 1);
    button->disabledColor = Ogre::ColourValue(0.5f, 0.5f, 0.5f);
    button->pointerDownEvent = UIEvent{"Player", "Menu.Press"};
    button->pointerUpEvent = UIEvent{"Player", "Menu.Release"};
    // Set after the images, and the opposite of the default, so the copy has to carry the flag and
    // also show the picture that goes with it.
    button->setInteractable(false);
    // The tint is a field of its own beside the four state colours, and red is none of them.
    button->setColor(Ogre::ColourValue::Red);

    auto* copy = dynamic_cast<UIButton*>(copyOf(button));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getSize(), Ogre::Vector2(3, 1));
    EXPECT_EQ(copy->anchor, Ogre::Vector2(0, 1));
    EXPECT_EQ(copy->alignment, UIElement::BottomRight);
    // Fatal, because the names are read through these pointers next.
    ASSERT_TRUE(copy->normalTexture && copy->hoverTexture && copy->pressedTexture && copy->disabledTexture);
    EXPECT_EQ(copy->normalTexture->getName(), "normal.png");
    EXPECT_EQ(copy->hoverTexture->getName(), "hover.png");
    EXPECT_EQ(copy->pressedTexture->getName(), "pressed.png");
    EXPECT_EQ(copy->disabledTexture->getName(), "disabled.png");
    EXPECT_EQ(copy->normalColor, Ogre::ColourValue(0.9f, 0.9f, 0.9f));
    EXPECT_EQ(copy->hoverColor, Ogre::ColourValue(1, 1, 0));
    EXPECT_EQ(copy->pressedColor, Ogre::ColourValue(0, 1, 1));
    EXPECT_EQ(copy->disabledColor, Ogre::ColourValue(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(copy->pointerDownEvent.objectName, "Player");
    EXPECT_EQ(copy->pointerDownEvent.functionName, "Menu.Press");
    EXPECT_EQ(copy->pointerUpEvent.functionName, "Menu.Release");
    EXPECT_EQ(copy->color, Ogre::ColourValue::Red);
    EXPECT_FALSE(copy->interactable);
    EXPECT_EQ(copy->currentTextureName, "disabled.png"); // a disabled button shows its disabled state
}

// The counterpart of the full button: missing images must stay null in the copy and not cause a
// failure. It also shows that an interactable button stays so, which the disabled one above cannot
// prove.
TEST_F(ObjectCopiesTest, aButtonWithoutStateImagesIsCopiedWithoutImages)
{
    auto* copy =
        dynamic_cast<UIButton*>(copyOf(manager->createMovableObject("SourceButton", UIButton::MOVABLE_TYPE_NAME)));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->normalTexture || copy->hoverTexture || copy->pressedTexture || copy->disabledTexture);
    EXPECT_TRUE(copy->interactable);
}

TEST_F(ObjectCopiesTest, textAndImageKeepTheirContent)
{
    auto* text = static_cast<UIText*>(manager->createMovableObject("SourceText", UIText::MOVABLE_TYPE_NAME));
    text->setText("Score: 10");
    // Just a marker string: the test compares the identifier itself and does not need a font to go
    // with it.
    text->fontGuid = "guid-font";
    text->setFontSize(32.0f);
    text->setHorizontalAlignment(UIText::AlignRight);
    text->setVerticalAlignment(UIText::AlignBottom);
    text->setColor(Ogre::ColourValue::Green);
    text->setSize(Ogre::Vector2(4, 2));
    auto* textCopy = dynamic_cast<UIText*>(copyOf(text));
    ASSERT_NE(textCopy, nullptr);
    EXPECT_EQ(textCopy->text, "Score: 10");
    EXPECT_EQ(textCopy->fontGuid, "guid-font");
    EXPECT_FLOAT_EQ(textCopy->getFontSize(), 32.0f);
    EXPECT_EQ(textCopy->horizontalAlignment, UIText::AlignRight);
    EXPECT_EQ(textCopy->verticalAlignment, UIText::AlignBottom);
    EXPECT_EQ(textCopy->color, Ogre::ColourValue::Green);
    EXPECT_EQ(textCopy->getSize(), Ogre::Vector2(4, 2));

    texture("logo.png");
    auto* image = static_cast<UIImage*>(manager->createMovableObject("SourceImage", UIImage::MOVABLE_TYPE_NAME));
    image->setImage("logo.png");
    image->setColor(Ogre::ColourValue::Blue);
    // The target already carries the text copy, so the image gets its own pair of nodes and is
    // copied by a direct call.
    Ogre::SceneNode* imageSource = root->createChildSceneNode("ImageSource");
    Ogre::SceneNode* imageTarget = root->createChildSceneNode("Clone_Object_2");
    imageSource->attachObject(image);
    engine.copyAttachedObject(image, imageTarget);
    auto* imageCopy = dynamic_cast<UIImage*>(imageTarget->getAttachedObject(0));
    ASSERT_NE(imageCopy, nullptr);
    EXPECT_EQ(imageCopy->textureName, "logo.png");
    // The name alone would not prove that the copy has a texture to draw, so the pointer is
    // checked as well.
    ASSERT_TRUE(imageCopy->imageTexture);
    EXPECT_EQ(imageCopy->color, Ogre::ColourValue::Blue);
}

// Covers four levels of settings: the system, its renderer, its emitters and its affectors.
// Emitters and affectors are created by type name and have parameters that depend on that type, so
// the copy must match types first and values second.
TEST_F(ObjectCopiesTest, aParticleSystemKeepsItsEmittersWithTheirOwnParametersAndEnabledState)
{
    Ogre::ParticleSystem* system = manager->createParticleSystem("SourceParticles", 321, "Assets");
    system->setDefaultDimensions(2.0f, 3.0f);
    system->setSpeedFactor(0.5f);
    system->setKeepParticlesInLocalSpace(true);
    // The system's emitting switch is separate from an emitter's enabled flag. Here the system is
    // off, one emitter is off and the other is on, so mixing up the two would show.
    system->setEmitting(false);
    system->getRenderer()->setParameter("billboard_type", "perpendicular_common");
    Ogre::ParticleEmitter* box = system->addEmitter("Box");
    // Width, height and depth exist for the Box type and are set and read as strings, so the
    // checks below compare text such as "7".
    box->setParameter("width", "7");
    box->setParameter("height", "8");
    box->setParameter("depth", "9");
    box->setEmissionRate(25.0f);
    box->setTimeToLive(1.0f, 4.0f);
    box->setEnabled(false);
    Ogre::ParticleEmitter* point = system->addEmitter("Point");
    point->setAngle(Ogre::Degree(30));
    Ogre::ParticleAffector* force = system->addAffector("LinearForce");
    force->setParameter("force_vector", "0 -5 0");

    auto* copy = dynamic_cast<Ogre::ParticleSystem*>(copyOf(system));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParticleQuota(), 321u);
    EXPECT_FLOAT_EQ(copy->getDefaultWidth(), 2.0f);
    EXPECT_FLOAT_EQ(copy->getDefaultHeight(), 3.0f);
    EXPECT_FLOAT_EQ(copy->getSpeedFactor(), 0.5f);
    EXPECT_TRUE(copy->getKeepParticlesInLocalSpace());
    EXPECT_FALSE(copy->getEmitting());
    EXPECT_EQ(copy->getRenderer()->getParameter("billboard_type"), "perpendicular_common");
    // Fatal, since the emitters are then fetched by index. Their order has to be kept too: Box at
    // 0 and Point at 1.
    ASSERT_EQ(copy->getNumEmitters(), 2u);
    Ogre::ParticleEmitter* boxCopy = copy->getEmitter(0);
    EXPECT_EQ(boxCopy->getType(), "Box");
    EXPECT_EQ(boxCopy->getParameter("width"), "7");
    EXPECT_EQ(boxCopy->getParameter("height"), "8");
    EXPECT_EQ(boxCopy->getParameter("depth"), "9");
    EXPECT_FLOAT_EQ(boxCopy->getEmissionRate(), 25.0f);
    EXPECT_FLOAT_EQ(boxCopy->getMinTimeToLive(), 1.0f);
    EXPECT_FLOAT_EQ(boxCopy->getMaxTimeToLive(), 4.0f);
    EXPECT_FALSE(boxCopy->getEnabled()); // a switched-off emitter stays off
    EXPECT_EQ(copy->getEmitter(1)->getType(), "Point");
    EXPECT_TRUE(copy->getEmitter(1)->getEnabled());
    EXPECT_FLOAT_EQ(copy->getEmitter(1)->getAngle().valueDegrees(), 30.0f);
    ASSERT_EQ(copy->getNumAffectors(), 1u);
    EXPECT_EQ(copy->getAffector(0)->getType(), "LinearForce");
    EXPECT_EQ(copy->getAffector(0)->getParameter("force_vector"), "0 -5 0");
}

TEST_F(ObjectCopiesTest, canvasesAndOtherKindsAreNotCopied)
{
    EXPECT_EQ(copyOf(manager->createMovableObject("SourceCanvas", UICanvas::MOVABLE_TYPE_NAME)), nullptr);
    Ogre::SceneNode* billboards = root->createChildSceneNode("Billboards");
    Ogre::BillboardSet* set = manager->createBillboardSet("SourceBillboards");
    billboards->attachObject(set);
    // The canvas left the target empty, so the same node serves again, and a count of zero here
    // covers both kinds.
    engine.copyAttachedObject(set, target);
    EXPECT_EQ(target->numAttachedObjects(), 0u);
}
}

// The camera, light and entity panels in the running editor: rows on two selected objects, the saved scene,
// the wireframe rebuilds, the light's type change and the entity's lightmap size and material rows.
#include "PanelFixture.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/ObjectEditor2.h"
#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Inspectors/EntityEditor.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/Services/Engine.h"

#include <OgreEntity.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreTextureManager.h>

#include <cmath>
#include <limits>

namespace
{
// Adds makers for nodes of each kind to the shared fixture. They give each node an alias, by which
// a test can find it again once the scene has been saved and reopened and the old node pointers no
// longer serve.
class ObjectPanels : public PanelFixture
{
protected:
    Ogre::SceneNode* camera(const std::string& alias)
    {
        Ogre::SceneNode* node = SceneObjectCreator::createCamera(engine.sceneManager);
        asGameObject(node)->setAlias(alias);
        return node;
    }
    Ogre::SceneNode* light(const std::string& alias, Ogre::Light::LightTypes type)
    {
        Ogre::SceneNode* node = SceneObjectCreator::createLight(engine.sceneManager, int(type));
        asGameObject(node)->setAlias(alias);
        return node;
    }
    // A node with nothing attached, which a selection may hold beside objects of any kind.
    Ogre::SceneNode* bare(const std::string& alias)
    {
        // OGRE throws on a second scene node with the same name in one manager, so the name is
        // generated. The alias is separate and may repeat.
        Ogre::SceneNode* node =
            engine.sceneManager->getRootSceneNode()->createChildSceneNode(engine.generateUniqueName(engine.sceneManager, ""));
        asGameObject(node)->setAlias(alias);
        engine.updateNodeIndices();
        return node;
    }
    // Like lightOf() and entityOf(), this looks at attached object 0 and gives null when it is of
    // another class. The node must have an attached object, so a node from bare() must not be
    // passed while nothing is attached to it.
    static EngineCamera* cameraOf(Ogre::SceneNode* node)
    {
        return dynamic_cast<EngineCamera*>(node->getAttachedObject(0));
    }
    static EngineLight* lightOf(Ogre::SceneNode* node) { return dynamic_cast<EngineLight*>(node->getAttachedObject(0)); }
    static Ogre::Entity* entityOf(Ogre::SceneNode* node) { return dynamic_cast<Ogre::Entity*>(node->getAttachedObject(0)); }
    // The window with the object rows closed and the inspector scrolled to its end, where the panel's group is.
    void picture(const std::string& name)
    {
        // The long Transform group is closed first and laid out for two turns, because the scroll
        // range depends on the height of the open rows.
        if (Property* transform = row(nullptr, "Transform"))
            transform->expanded = false;
        editor.turns(2);
        // Far more than the height of the rows, so the view stops at the bottom. The two turns
        // after it let the scroll take effect before the window is saved.
        inspectorWindow->pendingScrollY = 100000;
        editor.turns(2);
        editor.saveWindow(screenshotFolder() + "Inspectors-" + name + ".png");
        editor.turns(1);
    }
    // Gives the names of the direct children in their order, without those of nested groups. A
    // missing group gives an empty list, so a comparison with expected names fails instead of
    // crashing.
    std::vector<std::string> rowNames(const std::string& group)
    {
        std::vector<std::string> names;
        if (TreeNode* found = row(nullptr, group))
            for (TreeNode* child : found->children)
                names.push_back(child->name);
        return names;
    }
    // A mesh of one small triangle per material, in order.
    static Ogre::MeshPtr meshOf(const std::string& name, const std::vector<std::string>& materials)
    {
        // Meshes are shared by name. When the name exists, the materials argument is ignored, so
        // one name must go with one list of materials throughout the tests.
        if (Ogre::MeshManager::getSingleton().resourceExists(name, "Assets"))
            return Ogre::MeshManager::getSingleton().getByName(name, "Assets");
        Ogre::ManualObject manual(name);
        // Each begin/end pair becomes a submesh of its own, even when neighbours share a material:
        // the list A, A, B gives three submeshes. Triangle i starts at x = i, so the parts lie
        // side by side.
        for (size_t i = 0; i < materials.size(); ++i)
        {
            manual.begin(materials[i], Ogre::RenderOperation::OT_TRIANGLE_LIST, "Assets");
            manual.position(float(i), 0, 0);
            manual.position(float(i) + 1, 0, 0);
            manual.position(float(i), 1, 0);
            manual.end();
        }
        return manual.convertToMesh(name, "Assets");
    }
    Ogre::SceneNode* entity(const std::string& alias, const std::string& mesh, const std::vector<std::string>& materials)
    {
        Ogre::SceneNode* node = bare(alias);
        // The loop below reads materials[i] for each sub-entity. The mesh, which may come from an
        // earlier call, must therefore have no more parts than this list has entries.
        Ogre::Entity* made = engine.sceneManager->createEntity(meshOf(mesh, materials));
        node->attachObject(made);
        // What the engine keeps once it made each sub-entity its own copy.
        for (size_t i = 0; i < made->getNumSubEntities(); ++i)
            SubEntityData::setOriginalMaterial(made->getSubEntity(i),
                                               Ogre::MaterialManager::getSingleton().getByName(materials[i], "Assets"));
        return node;
    }
    // Looks the name up before creating it, because OGRE refuses a second resource of the same
    // name in a group. Tests can thus ask for the same material repeatedly.
    static Ogre::MaterialPtr material(const std::string& name)
    {
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        if (auto existing = materials.getByName(name, "Assets"))
            return existing;
        return materials.create(name, "Assets");
    }
};
}

// Edits rows while two cameras are selected, then reads both cameras directly, so a row that
// writes only the first one is caught. The same values are read again from the reopened scene.
TEST_F(ObjectPanels, cameraRowsWriteEveryCameraRefuseWhatIsNotPositiveAndReachTheSceneFile)
{
    Ogre::SceneNode* a = camera("CamA");
    Ogre::SceneNode* b = camera("CamB");
    // Only the first camera is set to PI / 4. The row must show the first camera's value,
    // converted to 45 degrees.
    cameraOf(a)->setFOVy(Ogre::Radian(Ogre::Math::PI / 4));
    select({a, b});
    ASSERT_NE(objectPanel(), nullptr);
    EXPECT_EQ(objectPanel()->name, "CameraEditor");
    EXPECT_EQ(rowNames("Camera"), (std::vector<std::string>{"Main camera", "Near clip plane", "Far clip plane",
                                                            "Field of view", "Clear color", "Projection type",
                                                            "Orthographic size"}));
    EXPECT_NEAR(dynamic_cast<PropFloat*>(row(nullptr, "Camera/Field of view"))->value, 45.0f, 1e-4f);

    unsigned builds = gizmoBuilds();
    edit<PropFloat>(row(nullptr, "Camera/Field of view"), 60.0f);
    // Two cameras change, but the wireframes are rebuilt once per edit and not once per camera.
    EXPECT_EQ(gizmoBuilds() - builds, 1u);
    // Zero, a negative number, NaN and infinity are each tried on three rows. The unchanged build
    // counter shows that the edit stopped before the step that rebuilds the wireframes.
    for (float refused : {0.0f, -10.0f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()})
    {
        builds = gizmoBuilds();
        for (const char* path : {"Camera/Field of view", "Camera/Near clip plane", "Camera/Far clip plane"})
            edit<PropFloat>(row(nullptr, path), refused);
        EXPECT_EQ(gizmoBuilds(), builds) << refused;
    }
    edit<PropFloat>(row(nullptr, "Camera/Near clip plane"), 0.5f);
    edit<PropFloat>(row(nullptr, "Camera/Far clip plane"), 800.0f);
    edit<PropBool>(row(nullptr, "Camera/Main camera"), true);
    edit<PropColorPicker>(row(nullptr, "Camera/Clear color"), Ogre::ColourValue(0.1f, 0.2f, 0.3f, 1.0f));
    edit<PropFloat>(row(nullptr, "Camera/Orthographic size"), 4.0f);
    choose(row(nullptr, "Camera/Projection type"), "Orthographic");
    for (Ogre::SceneNode* node : {a, b})
    {
        // 60 degrees are PI / 3, about 1.0472 radians. No later edit touches this row, so the
        // check also proves that none of the refused values reached the cameras.
        EXPECT_NEAR(cameraOf(node)->getFOVy().valueRadians(), Ogre::Math::PI / 3, 1e-5f);
        EXPECT_FLOAT_EQ(cameraOf(node)->getNearClipDistance(), 0.5f);
        EXPECT_FLOAT_EQ(cameraOf(node)->getFarClipDistance(), 800.0f);
        EXPECT_TRUE(isMainCamera(cameraOf(node))) << "several cameras may be main";
        EXPECT_EQ(cameraOf(node)->clearColor, Ogre::ColourValue(0.1f, 0.2f, 0.3f, 1.0f));
        EXPECT_EQ(cameraOf(node)->getProjectionType(), Ogre::PT_ORTHOGRAPHIC);
        EXPECT_FLOAT_EQ(cameraOf(node)->getOrthographicSize(), 4.0f);
    }
    editor.turns(2);
    EXPECT_EQ(rowNames("Camera").size(), 7u) << "the same rows for an orthographic camera";
    picture("CameraEditor");

    saveAndReopen();
    // The nodes are looked up by alias here, since a and b point into the scene as it was before
    // the reopening.
    for (const char* alias : {"CamA", "CamB"})
    {
        Ogre::SceneNode* reopened = byAlias(alias);
        ASSERT_NE(reopened, nullptr) << alias;
        EXPECT_NEAR(cameraOf(reopened)->getFOVy().valueRadians(), Ogre::Math::PI / 3, 1e-5f) << alias;
        EXPECT_FLOAT_EQ(cameraOf(reopened)->getNearClipDistance(), 0.5f) << alias;
        EXPECT_FLOAT_EQ(cameraOf(reopened)->getFarClipDistance(), 800.0f) << alias;
        EXPECT_EQ(cameraOf(reopened)->clearColor, Ogre::ColourValue(0.1f, 0.2f, 0.3f, 1.0f)) << alias;
    }
}

TEST_F(ObjectPanels, lightRowsFollowTheTypeAndTheirEditsReachEveryLight)
{
    // Lists the expected rows in their order. The radius belongs to point lights and spotlights,
    // and the two angles and the falloff to spotlights alone.
    const struct
    {
        Ogre::Light::LightTypes type;
        std::vector<std::string> rows;
    } byType[] = {
        {Ogre::Light::LT_DIRECTIONAL,
         {"Type", "Mode", "Intensity", "Cast shadows", "Shadow bias", "Diffuse color", "Specular color"}},
        {Ogre::Light::LT_POINT,
         {"Type", "Mode", "Intensity", "Radius", "Cast shadows", "Shadow bias", "Diffuse color", "Specular color"}},
        {Ogre::Light::LT_SPOTLIGHT,
         {"Type", "Mode", "Intensity", "Radius", "Inner spotlight angle", "Outer spotlight angle",
          "Spotlight falloff", "Cast shadows", "Shadow bias", "Diffuse color", "Specular color"}},
    };
    for (const auto& entry : byType)
    {
        // Each round adds another light with the alias "L". That does no harm, because these
        // lights are reached through the selection and never looked up by alias.
        select({light("L", entry.type)});
        EXPECT_EQ(rowNames("Light"), entry.rows) << int(entry.type);
    }
    // With mixed types the light panel still opens, but it has no common set of rows to offer and
    // leaves the group out.
    select({light("P", Ogre::Light::LT_POINT), light("S", Ogre::Light::LT_SPOTLIGHT)});
    ASSERT_NE(objectPanel(), nullptr);
    EXPECT_EQ(objectPanel()->name, "LightEditor");
    EXPECT_EQ(row(nullptr, "Light"), nullptr) << "two types: no group";

    Ogre::SceneNode* a = light("SpotA", Ogre::Light::LT_SPOTLIGHT);
    Ogre::SceneNode* b = light("SpotB", Ogre::Light::LT_SPOTLIGHT);
    // The arguments are range, constant, linear and quadratic. The three factors differ from each
    // other, so the checks after the radius edit would notice one that was reset or swapped.
    lightOf(a)->setAttenuation(10, 0.5f, 0.25f, 0.125f);
    select({a, b});
    const struct
    {
        const char* path;
        std::function<void(Property*)> change;
        // Tells whether the edit has to rebuild the wireframe. Range, angles and falloff do so;
        // intensity, shadow bias, colours and the shadow switch do not.
        bool rebuilds;
    } rows[] = {
        {"Light/Radius", [](Property* p) { edit<PropFloat>(p, 25.0f); }, true},
        {"Light/Inner spotlight angle", [](Property* p) { edit<PropFloat>(p, 30.0f); }, true},
        {"Light/Outer spotlight angle", [](Property* p) { edit<PropFloat>(p, 50.0f); }, true},
        {"Light/Spotlight falloff", [](Property* p) { edit<PropFloat>(p, 2.0f); }, true},
        {"Light/Intensity", [](Property* p) { edit<PropFloat>(p, 3.0f); }, false},
        {"Light/Shadow bias", [](Property* p) { edit<PropFloat>(p, 0.01f); }, false},
        {"Light/Diffuse color", [](Property* p) { edit<PropColorPicker>(p, Ogre::ColourValue::Red); }, false},
        {"Light/Specular color", [](Property* p) { edit<PropColorPicker>(p, Ogre::ColourValue::Blue); }, false},
        {"Light/Cast shadows", [](Property* p) { edit<PropBool>(p, false); }, false},
    };
    for (const auto& entry : rows)
    {
        const unsigned builds = gizmoBuilds();
        entry.change(row(nullptr, entry.path));
        // Expects one rebuild for the whole edit although two lights change, and none for a row
        // that leaves the wireframe as it is.
        EXPECT_EQ(gizmoBuilds() - builds, entry.rebuilds ? 1u : 0u) << entry.path;
    }
    for (Ogre::SceneNode* node : {a, b})
    {
        EngineLight* l = lightOf(node);
        EXPECT_FLOAT_EQ(l->getAttenuationRange(), 25.0f);
        // The row takes degrees and the light keeps radians: 30 degrees are PI / 6, about 0.5236.
        EXPECT_NEAR(l->getSpotlightInnerAngle().valueRadians(), Ogre::Math::PI / 6, 1e-5f);
        EXPECT_NEAR(l->getSpotlightOuterAngle().valueDegrees(), 50.0f, 1e-3f);
        EXPECT_FLOAT_EQ(l->getSpotlightFalloff(), 2.0f);
        // The "Intensity" row is kept in OGRE's power scale, not in the colours.
        EXPECT_FLOAT_EQ(l->getPowerScale(), 3.0f);
        EXPECT_FLOAT_EQ(l->shadowBias, 0.01f);
        EXPECT_EQ(l->getDiffuseColour(), Ogre::ColourValue::Red);
        EXPECT_EQ(l->getSpecularColour(), Ogre::ColourValue::Blue);
        EXPECT_FALSE(l->getCastShadows());
    }
    EXPECT_FLOAT_EQ(lightOf(a)->getAttenuationConstant(), 0.5f) << "the radius keeps the constants";
    EXPECT_FLOAT_EQ(lightOf(a)->getAttenuationLinear(), 0.25f);
    EXPECT_FLOAT_EQ(lightOf(a)->getAttenuationQuadric(), 0.125f);

    // "Baked" on every light; the shadows of all lights are refreshed after the frame.
    lightOf(a)->shadowRefreshCounter = 0;
    choose(row(nullptr, "Light/Mode"), "Baked");
    // "Baked" is stored as mode 1, and both selected lights get it at once. Only the shadow
    // refresh waits for the end of the frame.
    EXPECT_EQ(lightOf(a)->lightMode, 1);
    EXPECT_EQ(lightOf(b)->lightMode, 1);
    EXPECT_EQ(lightOf(a)->shadowRefreshCounter, 0) << "not before the frame ends";
    editor.turns(1);
    EXPECT_EQ(lightOf(a)->shadowRefreshCounter, shadowRefreshInterval);

    // A stored mode that no item names shows its number and stays.
    lightOf(a)->lightMode = 7;
    // Clearing the selection first makes the panel start anew and read the stored mode. The 7 was
    // written past the panel, so its present rows know nothing of it.
    select({});
    select({a});
    auto* mode = dynamic_cast<PropComboBox*>(row(nullptr, "Light/Mode"));
    ASSERT_NE(mode, nullptr);
    // An index of -1 means that no item is chosen, and the text comes from outsidePreview. Showing
    // the panel must not write a mode back, so the light still holds 7.
    EXPECT_EQ(mode->currentItem, -1);
    EXPECT_EQ(mode->outsidePreview, "7");
    EXPECT_EQ(lightOf(a)->lightMode, 7);

    select({a, b});
    // Reads the angle back through the row: 30 degrees went in, radians were stored, and about 30
    // degrees must come out, within the rounding of the two conversions.
    EXPECT_NEAR(dynamic_cast<PropFloat*>(row(nullptr, "Light/Inner spotlight angle"))->value, 30.0f, 1e-3f);
    saveAndReopen();
    for (const char* alias : {"SpotA", "SpotB"})
    {
        Ogre::SceneNode* reopened = byAlias(alias);
        ASSERT_NE(reopened, nullptr) << alias;
        EXPECT_FLOAT_EQ(lightOf(reopened)->getAttenuationRange(), 25.0f) << alias;
        EXPECT_FLOAT_EQ(lightOf(reopened)->getPowerScale(), 3.0f) << alias;
        EXPECT_EQ(lightOf(reopened)->getDiffuseColour(), Ogre::ColourValue::Red) << alias;
        EXPECT_NEAR(lightOf(reopened)->getSpotlightInnerAngle().valueRadians(), Ogre::Math::PI / 6, 1e-5f) << alias;
    }
}

TEST_F(ObjectPanels, aPointLightTurnedSpotLeavesNoShadowTextureBehindAndShowsTheSpotRows)
{
    Ogre::SceneNode* lamp = light("Lamp", Ogre::Light::LT_POINT);
    Ogre::SceneNode* second = light("Lamp2", Ogre::Light::LT_POINT);
    // What a shadow redraw leaves in the light's slot: a texture of the manager's "General" group.
    lightOf(lamp)->shadowTextures[0] = Ogre::TextureManager::getSingleton().createManual(
        "InspectorTest/LampShadow", "General", Ogre::TEX_TYPE_CUBE_MAP, 16, 16, 0, Ogre::PF_FLOAT32_R,
        Ogre::TU_RENDERTARGET);
    // Only the name is kept. A texture pointer held by the test would be a further reference to
    // the texture that is meant to be released.
    const std::vector<std::string> before = {"InspectorTest/LampShadow"};
    editor.turns(1);
    select({lamp, second});
    choose(row(nullptr, "Light/Type"), "Spot");
    // These checks run before the next turn, so the new type, the custom parameter and the emptied
    // shadow slots must be in place as soon as the choice is made. The rows may follow later.
    for (Ogre::SceneNode* node : {lamp, second})
    {
        EXPECT_EQ(lightOf(node)->getType(), Ogre::Light::LT_SPOTLIGHT);
        EXPECT_EQ(lightOf(node)->getCustomParameter(1), Ogre::Vector4(1, 0, 0, 0));
        for (const Ogre::TexturePtr& texture : lightOf(node)->shadowTextures)
            EXPECT_FALSE(texture) << "released at once";
    }
    // An empty slot in the light does not prove that the texture is gone, because the manager
    // holds a reference of its own. It is therefore asked by name as well.
    for (const std::string& name : before)
        EXPECT_FALSE(Ogre::TextureManager::getSingleton().resourceExists(name, "General"))
            << name << " is no longer in the texture manager";
    editor.turns(3);
    EXPECT_NE(row(nullptr, "Light/Inner spotlight angle"), nullptr) << "the spot rows after the frame";
    picture("LightEditor");
}

TEST_F(ObjectPanels, entityLightmapSizeIsShownChosenAndSaved)
{
    // Cubes of the built-in mesh, which a reopened scene finds again.
    editor.buildLitScene();
    // These nodes are found by their scene node names, not by aliases. getSceneNode() throws when
    // a name is unknown.
    Ogre::SceneNode* a = engine.sceneManager->getSceneNode("Crate");
    Ogre::SceneNode* b = engine.sceneManager->getSceneNode("Pillar");
    // With the flag on, the stored size is shown. With it off, 256 is shown although 512 is
    // stored. The size 300 shows that a number is displayed as it stands.
    const struct
    {
        bool useCustom;
        int custom;
        std::string shown;
    } cases[] = {{true, 512, "512"}, {false, 512, "256"}, {true, 300, "300"}};
    for (const auto& entry : cases)
    {
        // Ogre::Any gives a value back only as the exact type it was stored with, so these have to
        // be a bool and an int.
        entityOf(a)->getUserObjectBindings().setUserAny("useCustomLightmapSize", Ogre::Any(entry.useCustom));
        entityOf(a)->getUserObjectBindings().setUserAny("customLightmapSize", Ogre::Any(entry.custom));
        // The bindings are changed behind the panel's back, so the selection is cleared and set
        // again to build the rows from the new values.
        select({});
        select({a});
        ASSERT_NE(objectPanel(), nullptr);
        EXPECT_EQ(objectPanel()->name, "EntityEditor");
        auto* size = dynamic_cast<PropComboBox*>(row(nullptr, "Entity/Lightmap/Custom lightmap size"));
        ASSERT_NE(size, nullptr);
        // The shown text has two sources: the chosen item, or outsidePreview when currentItem is
        // negative. Reading both keeps the check independent of whether the size is one of the
        // items.
        const std::string preview = size->currentItem >= 0 ? size->items.at(size->currentItem) : size->outsidePreview;
        EXPECT_EQ(preview, entry.shown);
    }
    // The second entity starts with the flag off, so the loop can show that choosing a size writes
    // the number without switching the flag on.
    entityOf(b)->getUserObjectBindings().setUserAny("useCustomLightmapSize", Ogre::Any(false));
    for (const std::string& item : EntityEditor::lightmapSizeItems())
    {
        // Selected anew in each round, because the previous round ended by reopening the scene and
        // fetching new nodes.
        select({a, b});
        choose(row(nullptr, "Entity/Lightmap/Custom lightmap size"), item);
        for (Ogre::SceneNode* node : {a, b})
            EXPECT_EQ(Ogre::any_cast<int>(entityOf(node)->getUserObjectBindings().getUserAny("customLightmapSize")),
                      std::stoi(item));
        EXPECT_FALSE(Ogre::any_cast<bool>(entityOf(b)->getUserObjectBindings().getUserAny("useCustomLightmapSize")))
            << "the flags stay";
        saveAndReopen();
        // hasSceneNode() is asked first because getSceneNode() throws on an unknown name. A lost
        // node then becomes null, and the assertion below names the size at which it happened.
        a = engine.sceneManager->hasSceneNode("Crate") ? engine.sceneManager->getSceneNode("Crate") : nullptr;
        b = engine.sceneManager->hasSceneNode("Pillar") ? engine.sceneManager->getSceneNode("Pillar") : nullptr;
        ASSERT_NE(a, nullptr) << item;
        ASSERT_NE(b, nullptr) << item;
        // entityOf() reads attached object 0, so the count has to be checked before it is called.
        ASSERT_GT(a->numAttachedObjects(), 0u);
        ASSERT_NE(entityOf(a), nullptr) << "the entity comes back";
        ASSERT_NE(entityOf(b), nullptr);
        EXPECT_EQ(Ogre::any_cast<int>(entityOf(a)->getUserObjectBindings().getUserAny("customLightmapSize")),
                  std::stoi(item))
            << "saved";
    }
}

TEST_F(ObjectPanels, materialRowsFollowTheSubEntitiesAndADropAssignsEverySelectedEntity)
{
    material("Mat/A.material");
    material("Mat/B.material");
    // Both entities share the mesh "ThreeParts", so the lists given here and on the next line must
    // be equal. The second call finds the mesh already made.
    Ogre::SceneNode* a = entity("ThreeA", "ThreeParts", {"Mat/A.material", "Mat/A.material", "Mat/B.material"});
    Ogre::SceneNode* b = entity("ThreeB", "ThreeParts", {"Mat/A.material", "Mat/A.material", "Mat/B.material"});
    select({a, b});
    ASSERT_NE(row(nullptr, "Entity/Materials"), nullptr);
    EXPECT_EQ(rowNames("Entity/Materials"),
              (std::vector<std::string>{"Material 0", "Material 1", "Material 2", "A", "B"}))
        << "a row per sub-entity, a nested panel per run";
    // The button's text drops the folder but keeps the extension, while the nested panel of the
    // same material is called just "B".
    EXPECT_EQ(dynamic_cast<PropButton*>(row(nullptr, "Entity/Materials/Material 2"))->text, "B.material");
    // Opens the group and its ancestors, because one closed parent would hide the rows from the
    // picture. The loop stops at the node without a parent.
    for (TreeNode* group = row(nullptr, "Entity/Materials"); group && group->parent; group = group->parent)
        group->expanded = true;
    picture("EntityEditor");

    // A click reveals the first entity's source material in the Assets window.
    editor.folder.writeFile("Project/Assets/Mat/B.material", "material Mat/B.material\n{\n}\n");
    // So far the material existed only in OGRE's manager. The Assets window lists files, so it has
    // to read the folder again before it has a row to reveal.
    assetsWindow->reloadFiles();
    editor.turns(1);
    TreeView* assets = assetsWindow->getTreeView();
    click(row(nullptr, "Entity/Materials/Material 2"));
    ASSERT_EQ(assets->selection.size(), 1u);
    // The selection holds aliases, so the expected row is found by its path and compared by its
    // alias.
    EXPECT_EQ(assets->selection.front(), assets->getNodeByPath("Mat/B.material", assets->root)->alias);

    // Different materials: no group.
    Ogre::SceneNode* other = entity("Other", "OtherPart", {"Mat/B.material"});
    select({a, other});
    EXPECT_EQ(row(nullptr, "Entity/Materials"), nullptr);

    // "BaseWhite": a row, no nested panel.
    Ogre::SceneNode* white = entity("White", "WhitePart", {"BaseWhite"});
    // "BaseWhite" has no folder and no extension, so the button shows the name unchanged.
    select({white});
    EXPECT_EQ(rowNames("Entity/Materials"), (std::vector<std::string>{"Material 0"}));
    EXPECT_EQ(dynamic_cast<PropButton*>(row(nullptr, "Entity/Materials/Material 0"))->text, "BaseWhite");

    // A click on a row without a source material reveals nothing.
    SubEntityData::setOriginalMaterial(entityOf(white)->getSubEntity(0), Ogre::MaterialPtr());
    // Emptied first, so that an empty selection after the click shows that the click added
    // nothing.
    assetsWindow->getTreeView()->selection.clear();
    click(row(nullptr, "Entity/Materials/Material 0"));
    EXPECT_TRUE(assetsWindow->getTreeView()->selection.empty());

    // A material asset dropped on "Material 1" of two entities.
    material("Mat/Red.material");
    // The drop needs both halves: the file gives the Assets window a row to drag, and the resource
    // made just above has the same name as the file's path below Assets.
    editor.folder.writeFile("Project/Assets/Mat/Red.material", "material Mat/Red.material\n{\n}\n");
    assetsWindow->reloadFiles();
    editor.turns(1);
    TreeNode* asset = assetsWindow->getTreeView()->getNodeByPath("Mat/Red.material", assetsWindow->getTreeView()->root);
    ASSERT_NE(asset, nullptr);
    select({a, b});
    Property* target = row(nullptr, "Entity/Materials/Material 1");
    // Confirms the starting value, so that "Red.material" further down can only come from the
    // drop.
    ASSERT_EQ(dynamic_cast<PropButton*>(target)->text, "A.material");
    // The refused format is tried first, while the row is still unchanged; the same asset is then
    // accepted under the format "material".
    EXPECT_FALSE(drop(target, asset, "png"));
    ASSERT_TRUE(drop(target, asset, "material"));
    for (Ogre::SceneNode* node : {a, b})
    {
        const Ogre::MaterialPtr source = SubEntityData::getOriginalMaterial(entityOf(node)->getSubEntity(1));
        ASSERT_TRUE(source) << "the engine makes a new copy from the new material";
        EXPECT_EQ(source->getName(), "Mat/Red.material");
        // Only the start of the name is compared, because the sub-entity draws with its own copy,
        // whose name begins with that of the source material.
        EXPECT_EQ(entityOf(node)->getSubEntity(1)->getMaterialName().rfind("Mat/Red.material", 0), 0u);
        EXPECT_EQ(SubEntityData::getOriginalMaterial(entityOf(node)->getSubEntity(0))->getName(), "Mat/A.material")
            << "the others stay";
    }
    editor.turns(2);
    // Read by its text, not its address: a rebuilt row may take the freed row's memory.
    const auto* shown = dynamic_cast<PropButton*>(row(nullptr, "Entity/Materials/Material 1"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text, "Red.material") << "rebuilt after the frame";
}

TEST_F(ObjectPanels, theMaterialsGroupShowsOnlyWhileEveryEntityHasTheFirstOnesMaterials)
{
    material("Mat/A.material");
    material("Mat/B.material");
    // One-part entities, which a large selection mostly holds, beside entities of several parts: a part run of
    // one material folds into one.
    const std::vector<std::string> a = {"Mat/A.material"};
    const std::vector<std::string> b = {"Mat/B.material"};
    const std::vector<std::string> aaa = {"Mat/A.material", "Mat/A.material", "Mat/A.material"};
    const std::vector<std::string> aab = {"Mat/A.material", "Mat/A.material", "Mat/B.material"};
    // Lists are compared after equal neighbours are folded: A, A, A becomes A and matches a
    // one-part entity, while A, A, B becomes A, B and does not. The differing entity stands last,
    // second or first, so a check that looks at only one place in the selection would fail.
    const struct
    {
        const char* name;
        std::vector<std::vector<std::string>> entities; // each entity's part materials
        bool shown;
    } cases[] = {
        {"one-part entities alike", {a, a, a, a}, true},
        {"the last one-part entity differs", {a, a, a, b}, false},
        {"a one-part entity among alike ones differs", {a, b, a, a}, false},
        {"a folded run against one part", {aaa, a, a}, true},
        {"one part against a folded run", {a, a, aaa}, true},
        {"one part against two runs", {a, a, aab}, false},
        {"two runs against one part", {aab, aab, a}, false},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        std::vector<Ogre::SceneNode*> nodes;
        for (const std::vector<std::string>& parts : each.entities)
        {
            // Builds one mesh name per material list, since meshOf() returns an existing mesh
            // whatever materials are asked for. The character at index 4 of "Mat/A.material" is
            // "A", so the list A, A, B gives "Parts_A_A_B".
            std::string mesh = "Parts";
            for (const std::string& part : parts)
                mesh += "_" + part.substr(4, 1);
            nodes.push_back(entity("E" + std::to_string(nodes.size()), mesh, parts));
        }
        select(nodes);
        // The outer group must exist; otherwise a missing panel would pass for a correctly hidden
        // materials group.
        ASSERT_NE(row(nullptr, "Entity"), nullptr);
        EXPECT_EQ(row(nullptr, "Entity/Materials") != nullptr, each.shown);
        if (each.shown)
        {
            EXPECT_EQ(rowNames("Entity/Materials").front(), "Material 0");
        }
        // The selection is emptied before the nodes are destroyed, so that no panel is left
        // working on them.
        select({});
        for (Ogre::SceneNode* node : nodes)
            engine.destroySceneNode(node);
    }
}

TEST_F(ObjectPanels, aSelectionWithBareNodesReadsTheFirstObjectOfItsKindAndWritesOnlyObjects)
{
    // Bare nodes only: the object panel.
    select({bare("Bare1"), bare("Bare2")});
    // No selected node has an attached object, so there is no kind to choose a special panel by.
    ASSERT_NE(objectPanel(), nullptr);
    EXPECT_EQ(objectPanel()->name, "ObjectEditor");

    Ogre::SceneNode* first = bare("BareFirst");
    Ogre::SceneNode* cam = camera("Cam");
    cameraOf(cam)->setFOVy(Ogre::Radian(Ogre::Math::PI / 4));
    // The bare node comes first on purpose: the panel has to pass over it both when it picks its
    // kind and when it reads the value to show.
    select({first, cam});
    ASSERT_NE(objectPanel(), nullptr);
    EXPECT_EQ(objectPanel()->name, "CameraEditor");
    EXPECT_NEAR(dynamic_cast<PropFloat*>(row(nullptr, "Camera/Field of view"))->value, 45.0f, 1e-4f)
        << "the camera's value, not a bare node's";
    edit<PropFloat>(row(nullptr, "Camera/Field of view"), 30.0f);
    EXPECT_NEAR(cameraOf(cam)->getFOVy().valueDegrees(), 30.0f, 1e-3f);

    Ogre::SceneNode* lamp = light("Lamp", Ogre::Light::LT_POINT);
    select({first, lamp});
    EXPECT_EQ(objectPanel()->name, "LightEditor");
    // The edit goes to each selected node, and the bare one has no attached object to write to.
    // The light must still receive its value.
    edit<PropFloat>(row(nullptr, "Light/Radius"), 12.0f);
    EXPECT_FLOAT_EQ(lightOf(lamp)->getAttenuationRange(), 12.0f);
    choose(row(nullptr, "Light/Type"), "Spot");
    // The turns let the rows be rebuilt for the new type while the bare node is still selected,
    // which must work as well.
    editor.turns(3);
    EXPECT_EQ(lightOf(lamp)->getType(), Ogre::Light::LT_SPOTLIGHT);

    Ogre::SceneNode* box = entity("Box", "BareTriangle", {"BaseWhite"});
    select({first, box});
    EXPECT_EQ(objectPanel()->name, "EntityEditor");
    edit<PropBool>(row(nullptr, "Entity/Shadows/Cast shadows"), false);
    EXPECT_FALSE(entityOf(box)->getCastShadows());
    // Covers a row that writes user bindings, after the one above that sets a property of the
    // entity itself. Both have to skip the bare node.
    choose(row(nullptr, "Entity/Lightmap/Custom lightmap size"), "128");
    EXPECT_EQ(Ogre::any_cast<int>(entityOf(box)->getUserObjectBindings().getUserAny("customLightmapSize")), 128);
    EXPECT_EQ(first->numAttachedObjects(), 0u) << "the bare node is left alone";

    // The node of a shown object panel is deleted: the panel goes after the frame.
    select({cam});
    ASSERT_EQ(objectPanel()->name, "CameraEditor");
    // The nodes are named by their scene node names, not by aliases.
    hierarchyWindow->deleteNodes({cam->getName()});
    editor.turns(3);
    // Either outcome is fine, no object panel or one of another kind, as long as the camera panel
    // is gone along with its camera.
    EXPECT_TRUE(!objectPanel() || objectPanel()->name != "CameraEditor");
}

// ImGui applies every keystroke, so each prefix of what the user types reaches the panel ("1e3" on the way to
// "1e39"). A value that would give OGRE a frustum or a bounding box it asserts on is refused with one console
// line, and the field shows what the object holds once the user presses Enter; the frames go on rendering.
TEST_F(ObjectPanels, typedValuesThatWouldBreakAFrustumOrAShadowCameraAreRefusedKeystrokeByKeystroke)
{
    using Read = float (*)(Ogre::SceneNode*);
    // These lambdas capture nothing, so they convert to plain function pointers and fit in the
    // table. Angles are read in degrees, the unit in which the rows are typed.
    const Read fieldOfView = [](Ogre::SceneNode* n) { return cameraOf(n)->getFOVy().valueDegrees(); };
    const Read nearClip = [](Ogre::SceneNode* n) { return cameraOf(n)->getNearClipDistance(); };
    const Read farClip = [](Ogre::SceneNode* n) { return cameraOf(n)->getFarClipDistance(); };
    const Read orthographic = [](Ogre::SceneNode* n) { return cameraOf(n)->getOrthographicSize(); };
    const Read radius = [](Ogre::SceneNode* n) { return lightOf(n)->getAttenuationRange(); };
    const Read inner = [](Ogre::SceneNode* n) { return lightOf(n)->getSpotlightInnerAngle().valueDegrees(); };
    const Read outer = [](Ogre::SceneNode* n) { return lightOf(n)->getSpotlightOuterAngle().valueDegrees(); };
    const struct
    {
        int kind; // -1 a camera, else a light of that type
        const char* path;
        const char* typed;
        Read read;
        // The last prefix that was accepted, or the starting value if none was. Typing "180"
        // passes 1 and 18 before 180 is refused, so 18 stays; "-5" has no valid prefix, so the
        // field of view stays at 60.
        float held;   // what the object holds at the end, and the field shows
        // Counts the refused prefixes, not the fields. "1e39" as an angle is refused at 1e3 and
        // again at 1e39, which makes 2. As a radius, 1e3 is a valid 1000 and only 1e39, too large
        // for a float, is refused. "-30" fails at -3 and at -30.
        int refusals; // console lines
    } cases[] = {
        {-1, "Camera/Field of view", "180", fieldOfView, 18, 1},
        {-1, "Camera/Field of view", "1e39", fieldOfView, 1, 2},
        {-1, "Camera/Field of view", "179.5", fieldOfView, 179.5f, 0},
        {-1, "Camera/Field of view", "-5", fieldOfView, 60, 1},
        {-1, "Camera/Near clip plane", "-1", nearClip, 0.1f, 1},
        {-1, "Camera/Far clip plane", "-9", farClip, 1000, 1},
        {-1, "Camera/Orthographic size", "-2", orthographic, 5, 1},
        {int(Ogre::Light::LT_POINT), "Light/Radius", "-3", radius, 10, 1},
        {int(Ogre::Light::LT_POINT), "Light/Radius", "0", radius, 0, 0},
        {int(Ogre::Light::LT_POINT), "Light/Radius", "1e39", radius, 1000, 1},
        {int(Ogre::Light::LT_SPOTLIGHT), "Light/Radius", "-3", radius, 10, 1},
        {int(Ogre::Light::LT_SPOTLIGHT), "Light/Outer spotlight angle", "200", outer, 20, 1},
        {int(Ogre::Light::LT_SPOTLIGHT), "Light/Outer spotlight angle", "-30", outer, 45, 2},
        {int(Ogre::Light::LT_SPOTLIGHT), "Light/Inner spotlight angle", "190", inner, 19, 1},
    };
    int number = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " typed " + c.typed);
        const std::string alias = "Typed" + std::to_string(number++);
        Ogre::SceneNode* node = c.kind < 0 ? camera(alias) : light(alias, Ogre::Light::LightTypes(c.kind));
        if (c.kind < 0)
        {
            // These are the values that the refused camera cases expect to find again. The field
            // of view is not set, so its "-5" case relies on the 60 degrees of a newly made
            // camera.
            cameraOf(node)->setOrthographicSize(5);
            cameraOf(node)->setNearClipDistance(0.1f);
            cameraOf(node)->setFarClipDistance(1000);
        }
        else
        {
            // In front of the scene camera, lighting the view and casting shadows, so that its volume and its
            // shadow camera are built in every frame.
            node->setPosition(0, 2, 0);
            // Range 10, outer angle 45 and inner angle 30 are the starting values that the
            // negative entries in the table must leave in place.
            lightOf(node)->setAttenuation(10, 1, 0, 0);
            lightOf(node)->setSpotlightOuterAngle(Ogre::Degree(45));
            lightOf(node)->setSpotlightInnerAngle(Ogre::Degree(30));
            lightOf(node)->setCastShadows(true);
        }
        select({node});
        ASSERT_NE(objectPanel(), nullptr);
        auto* field = dynamic_cast<PropFloat*>(row(nullptr, c.path));
        ASSERT_NE(field, nullptr);
        // The console is not cleared between the cases, so the lines of this case are those from
        // this index on.
        const size_t messages = consoleWindow->messages.size();
        ASSERT_TRUE(typeInto(field, c.typed)) << "the field takes no keystrokes";
        EXPECT_NEAR(c.read(node), c.held, 1e-3f) << "the object";
        // The object alone would not show a field that still displays the refused text, so both
        // are compared with the same number.
        EXPECT_NEAR(field->value, c.held, 1e-3f) << "the field";
        ASSERT_EQ(consoleWindow->messages.size() - messages, size_t(c.refusals));
        for (size_t i = messages; i < consoleWindow->messages.size(); ++i)
        {
            const std::string& text = consoleWindow->messages[i].text;
            // Each line has to begin with the name of the row that was typed into; the limits that
            // follow differ from row to row.
            EXPECT_EQ(text.rfind("Inspector: \"" + field->name + "\" takes ", 0), 0u) << text;
            EXPECT_EQ(consoleWindow->messages[i].type, ConsoleWindow::Warning) << text;
        }
        // The order matters: the panel lets go of the node before it is destroyed. The hierarchy
        // is refreshed by hand because the node is removed through the engine and not through that
        // window.
        select({});
        engine.destroySceneNode(node);
        hierarchyWindow->refresh();
        editor.turns(1);
    }
    // Depends on the table's order: the last case types 190 as an inner angle, so its refusal is
    // the last line of the console. An empty console gives "" and a readable failure, where back()
    // would be undefined.
    EXPECT_EQ(consoleWindow->messages.empty() ? "" : consoleWindow->messages.back().text,
              "Inspector: \"Inner spotlight angle\" takes values from 0 degrees and below 180 degrees; 190 is refused");
}

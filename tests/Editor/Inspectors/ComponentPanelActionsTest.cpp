// The component panels' own actions in the running editor: wheels and clips added and removed, the vehicle's
// axis, connected objects dropped from the hierarchy and placed by "Auto", sound and model assets dropped from
// the Assets window, and selections that a panel must survive.
#include "PanelFixture.h"

#include "Support/Editor/HierarchyDriver.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/ObjectEditor2.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Inspectors/VehicleEditor2.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/AnimationList.h"
#include "Engine/Components/AudioSource.h"
#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/CharacterJoint.h"
#include "Engine/Components/FixedJoint.h"
#include "Engine/Components/HingeJoint.h"
#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Components/SphereCollider.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneNode.h>

#include <cmath>
#include <limits>

namespace
{
// q and -q are one rotation.
bool sameRotation(const Ogre::Quaternion& a, const Ogre::Quaternion& b)
{
    // For unit quaternions the dot product is the cosine of half the angle between them, and fabs
    // folds the two signs together. The limit of 1 - 1e-5 lets rotations up to about half a degree
    // apart pass. Both arguments must have unit length.
    return std::fabs(a.Dot(b)) > 1.0f - 1e-5f;
}

// The helpers find panels and rows by path on each call instead of keeping them, because a rebuild
// frees the rows. A test that acts on a panel therefore calls settle() and then looks its rows up
// again.
class PanelActions : public PanelFixture
{
protected:
    template <class C> C* add(Ogre::SceneNode* node)
    {
        auto* component = new C(node);
        asGameObject(node)->addComponent(component);
        return component;
    }
    // Reads slot 0 only, so it suits nodes whose component under test was added first. An empty
    // list throws from at(), and another type gives null.
    template <class C> C* first(Ogre::SceneNode* node)
    {
        return dynamic_cast<C*>(asGameObject(node)->components.at(0));
    }
    TreeNode* hierarchyRow(Ogre::SceneNode* node)
    {
        // A node made by the test may have no row yet, so the tree is refreshed before the search.
        // Rows carry the scene node's name as their alias, which is not the alias shown for the
        // game object; hence getName() here.
        hierarchyWindow->refresh();
        TreeView* tree = hierarchyWindow->treeView.get();
        return tree->getNodeByAlias(node->getName(), tree->root, true);
    }
    // A file under the assets folder with its row in the Assets window and its entry in the asset database.
    TreeNode* assetRow(const std::string& path)
    {
        // The content is a single letter, so nothing that uses this file may try to load it as a
        // real sound or model.
        editor.folder.writeFile("Project/Assets/" + path, "x");
        assetsWindow->reloadFiles();
        // Splits at the last slash: "Sounds/step.ogg" gives the folder "Sounds/" and the name
        // "step.ogg". Without a slash, rfind returns npos and adding 1 wraps to 0, so the folder
        // part is empty and the whole path is the name.
        ResourceMap::indexFile(editor.project + "Assets/" + path.substr(0, path.rfind('/') + 1),
                               path.substr(path.rfind('/') + 1));
        editor.turns(1);
        TreeView* tree = assetsWindow->getTreeView();
        return tree->getNodeByPath(path, tree->root);
    }
    // Calls the row's handler directly, without the pointer, so whether the button is drawn has to
    // be checked separately. An ASSERT that fails here leaves only this helper; the calling test
    // goes on.
    void pressPopupButton(const std::string& path)
    {
        TreeNode* target = row(panel(0), path);
        ASSERT_NE(target, nullptr) << path;
        ASSERT_TRUE(target->showPopupButton) << path << " draws no button";
        ASSERT_TRUE(target->onPopupButton) << path << " has no button";
        target->onPopupButton(target);
    }
    // The item is a zero-based position in the row's context menu; for wheels and clips, item 0
    // removes the entry.
    void chooseMenuItem(const std::string& path, int item)
    {
        TreeNode* target = row(panel(0), path);
        ASSERT_NE(target, nullptr) << path;
        ASSERT_TRUE(target->onPopupItem) << path << " has no menu";
        target->onPopupItem(target, item);
    }
    // The end of the tree update in which a row was used rebuilds a dirty panel.
    void settle() { editor.turns(2); }
    std::vector<std::string> childNames(const std::string& path)
    {
        // A missing group and a group without children both give an empty list, so a test that
        // cares about the difference checks the group row itself first.
        std::vector<std::string> names;
        if (TreeNode* group = row(panel(0), path))
            for (TreeNode* child : group->children)
                names.push_back(child->name);
        return names;
    }
};
}

TEST_F(PanelActions, wheelsAreAddedWithTheirDefaultsRemovedInPlaceAndPlacedByAuto)
{
    Ogre::SceneNode* a = empty("CarA");
    Ogre::SceneNode* b = empty("CarB");
    add<Vehicle>(a);
    add<Vehicle>(b);
    select({a, b});
    ASSERT_NE(row(panel(0), "Wheels"), nullptr);
    EXPECT_TRUE(childNames("Wheels").empty()) << "no wheels, the + alone";
    EXPECT_EQ(row(panel(0), "Wheels")->popupButtonText, "+");

    // Each press marks the panel dirty, and settle() lets it rebuild before the next press looks
    // up the new "Wheels" row.
    for (int i = 0; i < 3; ++i)
    {
        pressPopupButton("Wheels");
        settle();
    }
    for (Ogre::SceneNode* node : {a, b})
    {
        ASSERT_EQ(first<Vehicle>(node)->wheels.size(), 3u) << "every selected vehicle";
        const WheelInfo& wheel = first<Vehicle>(node)->wheels[0];
        // "[None]" is the stored text for no connection; the row shows it as "None [GameObject]"
        // below.
        EXPECT_EQ(wheel.connectedObjectName, "[None]");
        EXPECT_FLOAT_EQ(wheel.radius, 0.5f);
        EXPECT_FLOAT_EQ(wheel.width, 0.4f);
        EXPECT_FLOAT_EQ(wheel.suspensionStiffness, 20.0f);
        EXPECT_FLOAT_EQ(wheel.suspensionDamping, 2.3f);
        EXPECT_FLOAT_EQ(wheel.suspensionCompression, 4.4f);
        EXPECT_FLOAT_EQ(wheel.suspensionRestLength, 0.6f);
        EXPECT_FLOAT_EQ(wheel.friction, 1000.0f);
        EXPECT_FLOAT_EQ(wheel.rollInfluence, 0.1f);
        EXPECT_EQ(wheel.direction, Ogre::Vector3(0, -1, 0));
        EXPECT_EQ(wheel.axle, Ogre::Vector3(-1, 0, 0));
    }
    EXPECT_EQ(childNames("Wheels"), (std::vector<std::string>{"Wheel 1", "Wheel 2", "Wheel 3"}));
    auto* connected = dynamic_cast<PropGameObject*>(row(panel(0), "Wheels/Wheel 1/Connected object"));
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(connected->displayText(), "None [GameObject]");

    // The third wheel's radius tells it apart; removing the second moves it up.
    first<Vehicle>(a)->wheels[2].radius = 0.9f;
    first<Vehicle>(b)->wheels[2].radius = 0.9f;
    // Removes index 1 of three on both vehicles. The old third wheel, with radius 0.9, moves to
    // index 1 and is now called "Wheel 2", so names follow positions and not wheels.
    chooseMenuItem("Wheels/Wheel 2", 0);
    settle();
    EXPECT_EQ(childNames("Wheels"), (std::vector<std::string>{"Wheel 1", "Wheel 2"}));
    EXPECT_FLOAT_EQ(dynamic_cast<PropFloat*>(row(panel(0), "Wheels/Wheel 2/Radius"))->value, 0.9f);
    EXPECT_EQ(first<Vehicle>(b)->wheels.size(), 2u);
    EXPECT_FLOAT_EQ(first<Vehicle>(b)->wheels[1].radius, 0.9f);

    // A wheel node dropped from the hierarchy, then "Auto" puts the connection point at it on both vehicles.
    Ogre::SceneNode* wheelNode = empty("FrontLeft");
    // An Ogre node can have one parent only, so it must be detached before addChild. The position
    // set next is then relative to the first car.
    a->addChild(wheelNode->getParent()->removeChild(wheelNode));
    wheelNode->setPosition(1, -0.5f, 2);
    select({a, b});
    Property* dropTarget = row(panel(0), "Wheels/Wheel 1/Connected object");
    EXPECT_FALSE(drop(dropTarget, hierarchyRow(wheelNode), "material")) << "only hierarchy rows";
    // The drop writes to two vehicles but may redraw the gizmos only once, so the count is taken
    // just before it.
    const unsigned before = gizmoBuilds();
    ASSERT_TRUE(drop(dropTarget, hierarchyRow(wheelNode), "::SceneNode"));
    EXPECT_EQ(gizmoBuilds() - before, 1u);
    EXPECT_EQ(first<Vehicle>(a)->wheels[0].connectedObjectName, wheelNode->getName());
    EXPECT_EQ(first<Vehicle>(b)->wheels[0].connectedObjectName, wheelNode->getName());
    EXPECT_EQ(dynamic_cast<PropGameObject*>(dropTarget)->value, wheelNode);
    // The "Auto" button has an empty name, so its path is the group's path with a trailing slash.
    click(row(panel(0), "Wheels/Wheel 1/"));
    settle();
    // The wheel node is a child of this car, so its local position is the very point expected
    // here.
    EXPECT_TRUE(first<Vehicle>(a)->wheels[0].connectionPoint.positionEquals(Ogre::Vector3(1, -0.5f, 2), 1e-4f));
    EXPECT_TRUE(dynamic_cast<PropVector3*>(row(panel(0), "Wheels/Wheel 1/Connection Point"))
                    ->value.positionEquals(Ogre::Vector3(1, -0.5f, 2), 1e-4f))
        << "the rebuilt panel shows the placed point";
    EXPECT_EQ(first<Vehicle>(a)->wheels[1].connectionPoint, Ogre::Vector3::ZERO) << "the other wheel stays";
}

TEST_F(PanelActions, theAxisComboShowsItsItemOrXyzAndWritesOnlyAChoice)
{
    // Each number stands for a letter, 0 for X, 1 for Y and 2 for Z, read in the order of the
    // components: (2, 0, 1) gives Z, X, Y. The last case is no such arrangement and falls back to
    // "XYZ".
    const struct
    {
        Ogre::Vector3 axis;
        const char* shown;
    } cases[] = {
        {Ogre::Vector3(0, 1, 2), "XYZ"}, {Ogre::Vector3(0, 2, 1), "XZY"}, {Ogre::Vector3(2, 0, 1), "ZXY"},
        {Ogre::Vector3(2, 1, 0), "ZYX"}, {Ogre::Vector3(1, 0, 2), "YXZ"}, {Ogre::Vector3(1, 2, 0), "YZX"},
        {Ogre::Vector3(5, 5, 5), "XYZ"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.shown);
        Ogre::SceneNode* node = empty("Car");
        // Set before the selection, since the combo takes its item from the component when the
        // panel is built.
        add<Vehicle>(node)->axis = entry.axis;
        select({node});
        auto* combo = dynamic_cast<PropComboBox*>(row(panel(0), "Axis"));
        ASSERT_NE(combo, nullptr);
        ASSERT_GE(combo->currentItem, 0);
        EXPECT_EQ(combo->items.at(size_t(combo->currentItem)), entry.shown);
        // Matters most for (5, 5, 5): the combo shows "XYZ", yet the odd value must stay in the
        // component until the user picks an item.
        EXPECT_EQ(first<Vehicle>(node)->axis, entry.axis) << "showing changes nothing";
    }
    Ogre::SceneNode* node = empty("Chosen");
    add<Vehicle>(node)->axis = Ogre::Vector3(5, 5, 5);
    select({node});
    choose(row(panel(0), "Axis"), "ZYX");
    EXPECT_EQ(first<Vehicle>(node)->axis, Ogre::Vector3(2, 1, 0));
}

TEST_F(PanelActions, clipsAreAddedNumberedByTheListLengthAndRemovedAndAModelDropSetsTheFile)
{
    Ogre::SceneNode* a = empty("HeroA");
    Ogre::SceneNode* b = empty("HeroB");
    // Set on the lists before any clip exists, because a new clip takes its model file from its
    // list, as checked below.
    for (Ogre::SceneNode* node : {a, b})
        add<AnimationList>(node)->fbxFileName = "Models/hero.fbx";
    select({a, b});
    auto* defaultClip = dynamic_cast<PropComboBox*>(row(panel(0), "Default animation"));
    ASSERT_NE(defaultClip, nullptr) << "an empty list shows its rows";
    EXPECT_TRUE(defaultClip->items.empty());
    EXPECT_NE(row(panel(0), "Play at start"), nullptr);
    EXPECT_TRUE(childNames("Animations").empty());

    for (int i = 0; i < 3; ++i)
    {
        pressPopupButton("Animations");
        settle();
    }
    // Clip rows are named by their index from 0, while wheel rows count from 1; paths in this test
    // use the former.
    EXPECT_EQ(childNames("Animations"), (std::vector<std::string>{"0", "1", "2"}));
    for (Ogre::SceneNode* node : {a, b})
    {
        const AnimationData& clip = first<AnimationList>(node)->animations.at(2);
        // The third clip was added when the list held two, and its number is that length plus one.
        EXPECT_EQ(clip.name, "Animation_3");
        EXPECT_EQ(clip.fbxFileName, "Models/hero.fbx");
        EXPECT_EQ(clip.startFrame, 0);
        EXPECT_EQ(clip.endFrame, 20);
        EXPECT_FLOAT_EQ(clip.speed, 1.0f);
        EXPECT_FALSE(clip.loop);
    }

    chooseMenuItem("Animations/1", 0);
    settle();
    pressPopupButton("Animations");
    settle();
    std::vector<std::string> names;
    for (const AnimationData& clip : first<AnimationList>(b)->animations)
        names.push_back(clip.name);
    // After the middle clip is removed two remain, so the next is numbered 2 + 1 = 3 and repeats a
    // name already there. Clip names are therefore not unique, and code that looks up a clip by
    // name must expect this.
    EXPECT_EQ(names, (std::vector<std::string>{"Animation_1", "Animation_3", "Animation_3"}));

    // A default index beyond the list: the first name shows, the index stays until a choice.
    first<AnimationList>(a)->defaultAnimation = 7;
    select({a, b});
    defaultClip = dynamic_cast<PropComboBox*>(row(panel(0), "Default animation"));
    ASSERT_NE(defaultClip, nullptr);
    EXPECT_EQ(defaultClip->currentItem, 0);
    EXPECT_EQ(first<AnimationList>(a)->defaultAnimation, 7);
    // "Animation_1" is the item already shown, at position 0. Choosing it must still write, or the
    // index 7 would remain in the first list.
    choose(defaultClip, "Animation_1");
    EXPECT_EQ(first<AnimationList>(a)->defaultAnimation, 0);
    EXPECT_EQ(first<AnimationList>(b)->defaultAnimation, 0);

    // Model rows only; the path reaches every selected list's clip.
    Property* file = row(panel(0), "Animations/0/File");
    // The last argument is the kind of payload being dragged, which for asset rows is the file
    // extension. The row refuses by that kind and leaves its value alone.
    EXPECT_FALSE(drop(file, assetRow("Textures/hero.png"), "png"));
    ASSERT_TRUE(drop(file, assetRow("Models/hero.fbx"), "fbx"));
    EXPECT_EQ(dynamic_cast<PropString*>(file)->value, "Models/hero.fbx");
    EXPECT_EQ(first<AnimationList>(a)->animations[0].fbxFileName, "Models/hero.fbx");
    EXPECT_EQ(first<AnimationList>(b)->animations[0].fbxFileName, "Models/hero.fbx");

    // Names that differ in one place: the panel shows "Enabled" alone.
    first<AnimationList>(b)->animations[1].name = "Other";
    select({a, b});
    EXPECT_EQ(childNames(""), std::vector<std::string>{}) << "no group row is reached by an empty path";
    ASSERT_NE(panel(0), nullptr);
    // The lists have the same length but differ in one clip name, and that is enough for the panel
    // to leave out all clip rows.
    EXPECT_EQ(panel(0)->properties.size(), 1u);
    EXPECT_EQ(panel(0)->properties.front()->name, "Enabled");
}

TEST_F(PanelActions, jointsTakeTheirConnectedObjectFromTheHierarchyAndAutoPlacesTheConnectedAnchor)
{
    Ogre::SceneNode* a = empty("Arm");
    Ogre::SceneNode* b = empty("Leg");
    Ogre::SceneNode* body = empty("Body");
    body->setPosition(Ogre::Vector3::ZERO);
    for (Ogre::SceneNode* node : {a, b})
        add<CharacterJoint>(node);
    a->setPosition(1, 0, 0);
    a->setScale(2, 2, 2);
    first<CharacterJoint>(a)->anchor = Ogre::Vector3(0.5f, 0, 0);
    // A connection is stored as a name, so it can point at nothing; the row must then look the
    // same as one that was never connected.
    first<CharacterJoint>(b)->connectedObjectName = "NoSuchNode";
    select({a, b});
    auto* connected = dynamic_cast<PropGameObject*>(row(panel(0), "Connected object"));
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(connected->displayText(), "None [GameObject]") << "the default \"[None]\"";
    select({b});
    EXPECT_EQ(dynamic_cast<PropGameObject*>(row(panel(0), "Connected object"))->displayText(), "None [GameObject]")
        << "a name of no node";

    // "Auto" without a connected node changes nothing, yet rebuilds the panel.
    select({a, b});
    // The unnamed "Auto" button sits at the top level here, so the empty path reaches it.
    Property* autoButton = row(panel(0), "");
    ASSERT_NE(autoButton, nullptr);
    // Marked by name, not told by address: a rebuilt row may take the freed row's memory.
    row(panel(0), "Connected anchor")->name = "Connected anchor before";
    click(autoButton);
    // The click only sets the flag. The rows are replaced in a later turn, which is why the old
    // ones can still be read here.
    EXPECT_TRUE(panel(0)->dirty);
    settle();
    EXPECT_NE(row(panel(0), "Connected anchor"), nullptr) << "rebuilt";
    EXPECT_EQ(row(panel(0), "Connected anchor before"), nullptr) << "rebuilt";
    EXPECT_EQ(first<CharacterJoint>(a)->connectedAnchor, Ogre::Vector3::ZERO);

    ASSERT_TRUE(drop(row(panel(0), "Connected object"), hierarchyRow(body), "::SceneNode"));
    EXPECT_EQ(first<CharacterJoint>(a)->connectedObjectName, body->getName());
    EXPECT_EQ(first<CharacterJoint>(b)->connectedObjectName, body->getName());
    click(row(panel(0), ""));
    settle();
    // The anchor 0.5 is scaled by 2 and moved by the arm's position 1, giving 0.5 * 2 + 1 = 2 on
    // the x axis. The body stands unrotated at the origin, so that world point is also the point
    // in its own space.
    EXPECT_TRUE(first<CharacterJoint>(a)->connectedAnchor.positionEquals(Ogre::Vector3(2, 0, 0), 1e-5f));
    EXPECT_TRUE(dynamic_cast<PropVector3*>(row(panel(0), "Connected anchor"))
                    ->value.positionEquals(Ogre::Vector3(2, 0, 0), 1e-5f));
    EXPECT_EQ(dynamic_cast<PropGameObject*>(row(panel(0), "Connected object"))->value, body);

    // Hinge limits in degrees shown, radians stored.
    Ogre::SceneNode* hinge = empty("Door");
    add<HingeJoint>(hinge);
    select({hinge});
    const Ogre::Vector2 shown = dynamic_cast<PropVector2*>(row(panel(0), "Limits"))->value;
    EXPECT_NEAR(shown.x, -179.9f, 0.1f);
    EXPECT_NEAR(shown.y, 179.9f, 0.1f);
    edit<PropVector2>(row(panel(0), "Limits"), Ogre::Vector2(-90, 200));
    // 200 degrees times pi / 180 is 3.4907 radians. Wrapping the angle would have stored -160
    // degrees instead, and the upper limit would fall below zero.
    EXPECT_NEAR(first<HingeJoint>(hinge)->limitMax, 3.4907f, 1e-4f) << "no normalisation here";
    // Clearing the selection first makes the panel be built again, so the 200 below is converted
    // back from the stored radians and is not what the edited row still held.
    select({});
    select({hinge});
    EXPECT_NEAR(dynamic_cast<PropVector2*>(row(panel(0), "Limits"))->value.y, 200.0f, 1e-3f);
}

TEST_F(PanelActions, soundDropsSetPathAndGuidOnEverySourceAndTheButtonShowsTheMappedName)
{
    Ogre::SceneNode* a = empty("SpeakerA");
    Ogre::SceneNode* b = empty("SpeakerB");
    add<AudioSource>(a);
    add<AudioSource>(b);
    select({a, b});
    auto* clip = dynamic_cast<PropButton*>(row(panel(0), "Audio clip"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->text, "") << "no clip";

    // These files do get a row in the Assets window, so it is the button's choice of extensions
    // that refuses them, not a missing source.
    for (const char* refused : {"mp3", "fbx"})
        EXPECT_FALSE(drop(clip, assetRow(std::string("Sounds/step.") + refused), refused)) << refused;
    for (const std::string path : {"Sounds/step.ogg", "Sounds/step.wav"})
    {
        SCOPED_TRACE(path);
        TreeNode* asset = assetRow(path);
        ASSERT_NE(asset, nullptr);
        const std::string guid = ResourceMap::getGuidByPath(path);
        EXPECT_FALSE(guid.empty()) << "both kinds have a GUID";
        // The last three characters serve as the payload kind: "Sounds/step.wav" gives "wav". A
        // path with a longer extension would need another way to cut it.
        ASSERT_TRUE(drop(clip, asset, path.substr(path.size() - 3)));
        EXPECT_EQ(clip->text, FileSystemHelpers::getFileName(path));
        for (Ogre::SceneNode* node : {a, b})
        {
            EXPECT_EQ(first<AudioSource>(node)->fileName, path);
            EXPECT_EQ(first<AudioSource>(node)->fileGuid, guid);
        }
    }

    // The GUID's path wins over an older stored path.
    first<AudioSource>(a)->fileName = "Sounds/old-name.ogg";
    first<AudioSource>(a)->fileGuid = ResourceMap::getGuidByPath("Sounds/step.ogg");
    // The second speaker holds a different clip, so the button's text also shows which of the two
    // sources it reads.
    first<AudioSource>(b)->fileName = "Sounds/step.wav";
    select({a, b});
    clip = dynamic_cast<PropButton*>(row(panel(0), "Audio clip"));
    EXPECT_EQ(clip->text, "step.ogg");

    // A click reveals the first source's stored clip only.
    first<AudioSource>(a)->fileName = "Sounds/step.ogg";
    // The click goes by the stored path, so the first source was given a path that exists. The
    // second source's "step.wav" must not join the selection.
    click(clip);
    const std::vector<std::string> selected = assetsWindow->getTreeView()->selection;
    ASSERT_EQ(selected.size(), 1u);
    // The tree's selection holds row aliases rather than paths, hence the lookup of the row by
    // path first.
    EXPECT_EQ(selected.front(), assetsWindow->getTreeView()->getNodeByPath("Sounds/step.ogg",
                                                                          assetsWindow->getTreeView()->root)->alias);
}

TEST_F(PanelActions, colliderRotationRoundTripsAndTheObstacleAsksForOneRedrawWhileDisabled)
{
    Ogre::SceneNode* node = empty("Crate");
    BoxCollider* box = add<BoxCollider>(node);
    box->setRotation(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    select({node});
    auto* rotation = dynamic_cast<PropVector3*>(row(panel(0), "Offset Rotation"));
    ASSERT_NE(rotation, nullptr);
    EXPECT_TRUE(rotation->value.positionEquals(Ogre::Vector3(0, 90, 0), 1e-3f));
    const Ogre::Quaternion before = box->rotation;
    // Writing back what is shown goes from angles to a quaternion again, which may flip the sign
    // of all four numbers, so plain equality would be too strict.
    edit<PropVector3>(rotation, rotation->value);
    EXPECT_TRUE(sameRotation(box->rotation, before)) << "the shown values written back";
    edit<PropVector3>(rotation, Ogre::Vector3(0, -90, 0));
    const Ogre::Quaternion minus = box->rotation;
    edit<PropVector3>(rotation, Ogre::Vector3(0, 270, 0));
    // -90 about Y gives w = 0.7071, y = -0.7071, and 270 gives w = -0.7071, y = 0.7071. Their dot
    // product is -1, which sameRotation() accepts.
    EXPECT_TRUE(sameRotation(box->rotation, minus)) << "270 and -90 are one rotation";
    select({});
    select({node});
    EXPECT_NEAR(dynamic_cast<PropVector3*>(row(panel(0), "Offset Rotation"))->value.y, 270.0f, 1e-3f);

    Ogre::SceneNode* obstacles[3] = {empty("O1"), empty("O2"), empty("O3")};
    for (Ogre::SceneNode* each : obstacles)
        add<NavMeshObstacle>(each)->setEnabled(false);
    select({obstacles[0], obstacles[1], obstacles[2]});
    // Creating and disabling the obstacles may already have set this flag, so it is cleared to let
    // only the edits below set it.
    engine.navigationManager->debugMeshDirty = false;
    const unsigned builds = gizmoBuilds();
    edit<PropVector3>(row(panel(0), "Size"), Ogre::Vector3(3, 1, 3));
    edit<PropVector3>(row(panel(0), "Offset"), Ogre::Vector3(0, 1, 0));
    // Two edits over three obstacles: a redraw inside the loop over nodes would count six.
    EXPECT_EQ(gizmoBuilds() - builds, 2u) << "once per edit, not per node";
    EXPECT_TRUE(engine.navigationManager->debugMeshDirty);
    for (Ogre::SceneNode* each : obstacles)
    {
        EXPECT_EQ(first<NavMeshObstacle>(each)->size, Ogre::Vector3(3, 1, 3)) << "a disabled obstacle is edited";
        EXPECT_EQ(first<NavMeshObstacle>(each)->offset, Ogre::Vector3(0, 1, 0));
    }
}

TEST_F(PanelActions, oddSelectionsAndValuesThatAreNotNumbersChangeNothingAndCrashNothing)
{
    // Not-a-number and infinities typed into float rows are never stored.
    Ogre::SceneNode* a = empty("BallA");
    Ogre::SceneNode* b = empty("BallB");
    for (Ogre::SceneNode* node : {a, b})
        add<SphereCollider>(node)->setRadius(1.5f);
    select({a, b});
    // NaN compares false with everything, so it slips past a check written as a rejection of
    // values too small or too large; infinities test both ends.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float value : bad)
    {
        const unsigned builds = gizmoBuilds();
        edit<PropFloat>(row(panel(0), "Radius"), value);
        edit<PropVector3>(row(panel(0), "Offset Position"), Ogre::Vector3(0, value, 0));
        // The refusal has to come before the gizmos are redrawn, so a refused value costs no build
        // at all.
        EXPECT_EQ(gizmoBuilds(), builds) << value;
        for (Ogre::SceneNode* node : {a, b})
        {
            EXPECT_FLOAT_EQ(first<SphereCollider>(node)->radius, 1.5f) << value;
            EXPECT_EQ(first<SphereCollider>(node)->offset, Ogre::Vector3::ZERO) << value;
        }
    }

    // A wheel list emptied by another selected vehicle: the edits reach the vehicles that have the wheel.
    Ogre::SceneNode* carA = empty("CarA");
    Ogre::SceneNode* carB = empty("CarB");
    add<Vehicle>(carA)->wheels.resize(2);
    add<Vehicle>(carB)->wheels.resize(2);
    select({carA, carB});
    // Cleared after the panel was built, so its rows still show two wheels while this car has
    // none. Every handler has to check the wheel index for each vehicle, not just once for the
    // selection.
    first<Vehicle>(carB)->wheels.clear();
    edit<PropFloat>(row(panel(0), "Wheels/Wheel 2/Radius"), 0.8f);
    click(row(panel(0), "Wheels/Wheel 2/"));
    chooseMenuItem("Wheels/Wheel 2", 0);
    settle();
    EXPECT_EQ(first<Vehicle>(carA)->wheels.size(), 1u);
    EXPECT_TRUE(first<Vehicle>(carB)->wheels.empty());

    // A clip list emptied the same way.
    Ogre::SceneNode* heroA = empty("HeroA");
    Ogre::SceneNode* heroB = empty("HeroB");
    for (Ogre::SceneNode* node : {heroA, heroB})
        add<AnimationList>(node)->addAnimation("Walk", "", 0, 10, false, 1.0f);
    select({heroA, heroB});
    first<AnimationList>(heroB)->animations.clear();
    edit<PropFloat>(row(panel(0), "Animations/0/Speed"), 3.0f);
    // Removes the only clip of the first list, while index 0 is already past the end of the
    // second.
    chooseMenuItem("Animations/0", 0);
    settle();
    EXPECT_TRUE(first<AnimationList>(heroA)->animations.empty());

    // A component list shorter than the panel's index on one node: that node is left alone.
    Ogre::SceneNode* bodyA = empty("BodyA");
    Ogre::SceneNode* bodyB = empty("BodyB");
    add<RigidBody>(bodyA);
    add<RigidBody>(bodyB);
    select({bodyA, bodyB});
    ComponentEditor2* shown = panel(0);
    ASSERT_NE(shown, nullptr);
    // The list holds plain pointers, so clear() drops the component without deleting it. The
    // pointer is kept to put the component back after the edit.
    Ogre::Component* removed = asGameObject(bodyB)->components.at(0);
    asGameObject(bodyB)->components.clear();
    edit<PropFloat>(row(shown, "Mass"), 4.0f);
    EXPECT_FLOAT_EQ(first<RigidBody>(bodyA)->getMass(), 4.0f);
    asGameObject(bodyB)->components.push_back(removed);

    // Nodes with and without the component: no panel; bare nodes only: the object panel.
    Ogre::SceneNode* bare = empty("Bare");
    select({bodyA, bare});
    EXPECT_NE(objectPanel(), nullptr);
    EXPECT_EQ(row(nullptr, "Components"), nullptr);
    select({bare, empty("Bare2")});
    ASSERT_NE(objectPanel(), nullptr);
    EXPECT_EQ(objectPanel()->name, "ObjectEditor");

    // The node under a shown panel is deleted: the panel is gone after the frame.
    select({bodyA});
    ASSERT_NE(panel(0), nullptr);
    // Takes node names, not pointers. From here on bodyA may point at a freed node, so the checks
    // below go through the panel and the alias.
    hierarchyWindow->deleteNodes({bodyA->getName()});
    editor.turns(3);
    EXPECT_EQ(panel(0), nullptr);
    EXPECT_EQ(byAlias("BodyA"), nullptr);
}

// Typed with the real keyboard into two selected colliders: "1e3" is stored on the way to "1e39", whose infinity
// is refused; the field then shows what both colliders hold, not "inf".
TEST_F(PanelActions, aRefusedInfinityLeavesTheFieldShowingWhatTheCollidersHold)
{
    Ogre::SceneNode* a = empty("A");
    Ogre::SceneNode* b = empty("B");
    add<SphereCollider>(a);
    add<SphereCollider>(b);
    select({a, b});
    auto* radius = dynamic_cast<PropFloat*>(row(panel(0), "Radius"));
    ASSERT_NE(radius, nullptr);
    std::vector<float> stored;
    // The callback runs after each typed character. "1" and "1e" both read as 1, "1e3" as 1000,
    // and "1e39" is beyond the largest float, about 3.4e38, so the stored 1000 stays.
    ASSERT_TRUE(typeInto(radius, "1e39", [&](const std::string&) { stored.push_back(first<SphereCollider>(a)->radius); }));
    EXPECT_EQ(stored, (std::vector<float>{1, 1, 1000, 1000}));
    for (Ogre::SceneNode* node : {a, b})
        EXPECT_FLOAT_EQ(first<SphereCollider>(node)->radius, 1000.0f) << asGameObject(node)->getAlias();
    EXPECT_FLOAT_EQ(radius->value, 1000.0f);
    // Calling back() on an empty vector is undefined, so this has to stop the test and not merely
    // record a failure.
    ASSERT_FALSE(consoleWindow->messages.empty());
    EXPECT_EQ(consoleWindow->messages.back().text,
              "Inspector: \"Radius\" takes finite numbers only; the value typed is refused");
}

// One row of each kind of widget, used with the real pointer and keyboard: each action reaches the component,
// marks the scene modified through its row (no panel has to remember it) and makes Quit ask before it discards.
TEST_F(PanelActions, everyKindOfWidgetMarksTheSceneModifiedSoQuitAsks)
{
    Ogre::SceneNode* door = empty("Door");
    Ogre::SceneNode* frame = empty("Frame");
    Ogre::SceneNode* car = empty("Car");
    Ogre::SceneNode* ball = empty("Ball");
    // Moved away from the door so that "Auto" yields an anchor other than zero; the button case
    // takes a non-zero anchor as its sign of success.
    frame->setPosition(3, 0, 0);
    auto* joint = add<FixedJoint>(door);
    auto* vehicle = add<Vehicle>(car);
    // One wheel to start with: the popup button makes it two, and the context item then removes
    // "Wheel 2" again.
    vehicle->wheels.emplace_back();
    auto* sphere = add<SphereCollider>(ball);
    hierarchyWindow->refresh();
    editor.turns(2);

    // Searches by the button's text because it has no name. It runs afresh for each click, since a
    // rebuild may have replaced the row, and gives null when no such button is at the top level.
    const auto autoButton = [this]() -> TreeNode*
    {
        for (Property* top : panel(0)->properties)
            if (auto* button = dynamic_cast<PropButton*>(top); button && button->text == "Auto")
                return button;
        return nullptr;
    };
    // The order matters, because cases on the same node build on each other: "button" needs the
    // object connected by "drop", and "context item" needs the wheel added by "popup button".
    const struct
    {
        const char* widget;
        Ogre::SceneNode* node;
        std::function<bool()> act; // through the widget; false when it is not found
        // Looks at the component and not at the widget, so a row that changes only its own display
        // does not count as done.
        std::function<bool()> done;
    } cases[] = {
        {"drop", door,
         [&]
         {
             HierarchyRowSpot source;
             int x = 0, y = 0;
             if (!rowLine(row(panel(0), "Connected object"), y, &x) || !findHierarchyRow(editor, frame, source))
                 return false;
             // The drag starts at half the height of the source row, clear of its edges, and ends
             // on the target row's value.
             dragInWindow(editor, source.x, (source.top + source.bottom) / 2, x, y);
             editor.turns(2);
             return true;
         },
         [&] { return joint->connectedObjectName == frame->getName(); }},
        {"button", door, [&] { return clickValue(autoButton()); },
         [&] { return !joint->connectedAnchor.positionEquals(Ogre::Vector3::ZERO); }},
        {"popup button", car, [&] { return clickValue(row(panel(0), "Wheels"), true); },
         [&] { return vehicle->wheels.size() == 2; }},
        {"context item", car,
         [&]
         {
             int x = 0, y = 0;
             if (!rowLine(row(panel(0), "Wheels/Wheel 2"), y, &x))
                 return false;
             editor.press(SDL_BUTTON_RIGHT, x, y);
             editor.release(SDL_BUTTON_RIGHT, x, y);
             // The menu opens in response to the click, so it needs a turn to appear before an
             // item in it can be clicked.
             editor.turns(1);
             return clickPopupItem(0); // "Remove"
         },
         [&] { return vehicle->wheels.size() == 1; }},
        {"combo", car, [&] { return clickValue(row(panel(0), "Axis")) && clickPopupItem(2); },
         [&] { return VehicleEditor2::axisItem(vehicle->axis) == "ZXY"; }},
        {"typed value", ball, [&] { return typeInto(row(panel(0), "Radius"), "2"); },
         [&] { return sphere->radius == 2.0f; }},
        {"check box", ball, [&] { return clickValue(row(panel(0), "Is Trigger")); }, [&] { return sphere->isTrigger; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.widget);
        select({c.node});
        ASSERT_NE(panel(0), nullptr);
        // Cleared after the selection and before the action, so a mark left by the setup or by the
        // previous case cannot pass for this one's.
        editor.window->sceneModified = false;
        // The display moves the real pointer in its own time, and a loaded one may deliver an action where the
        // widget was a turn ago: up to three tries until the component changed.
        for (int attempt = 0; attempt < 3 && !c.done(); ++attempt)
        {
            // Runs only while the component is unchanged. Repeating an action that had worked
            // would spoil it: a second press of "+" makes three wheels, and the check for exactly
            // two would never hold.
            ASSERT_TRUE(c.act()) << "the widget is not shown";
            settle();
        }
        EXPECT_TRUE(c.done()) << "the component did not change";
        EXPECT_TRUE(editor.window->sceneModified);
        const std::vector<std::string> questions = questionsAtQuit();
        // Comparing the whole list checks the text and also that there is exactly one question.
        EXPECT_EQ(questions, std::vector<std::string>{"Save scene: Do you want to save the changes you made to Untitled?"})
            << "Quit asks once";
        // The editor has to keep running, as the following cases use the same session.
        EXPECT_FALSE(editor.window->quit) << "the answer was Cancel";
    }
}

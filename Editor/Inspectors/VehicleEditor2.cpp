/*
 * Builds the rows of a vehicle and a sub-group of rows per wheel. Values come from the vehicle
 * that the base class shows, while edits go to the selected vehicles through forEachComponent, or
 * through forEachWheel for a single wheel. Callbacks identify a wheel by its index and not by a
 * reference, because adding or removing wheels moves the elements of the vector. Changes to the
 * number of wheels are followed by updateEditor, as the rows are laid out from that number.
 */
#include "Editor/Inspectors/VehicleEditor2.h"

#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>

namespace
{
// Gives null for an empty name, a missing scene or an unknown node. The existence check comes
// first because Ogre's getSceneNode throws when the name is not found.
Ogre::SceneNode* sceneNodeNamed(const std::string& name)
{
    Ogre::SceneManager* scene = engine.getSceneManager();
    return !name.empty() && scene && scene->hasSceneNode(name) ? scene->getSceneNode(name) : nullptr;
}

// Component i is the index of the item's i-th letter.
Ogre::Vector3 axisVector(const std::string& item)
{
    // The start value is the order "XYZ", so letters missing from a short item keep their default.
    // For "ZXY" the distances from 'X' are 2, 0 and 1, which gives (2, 0, 1).
    Ogre::Vector3 axis(0.0f, 1.0f, 2.0f);
    for (size_t i = 0; i < 3 && i < item.size(); ++i)
        axis[i] = float(item[i] - 'X');
    return axis;
}
}

// The six possible orders of the three letters. The first one doubles as the fallback of axisItem.
const std::vector<std::string>& VehicleEditor2::axisItems()
{
    static const std::vector<std::string> items = {"XYZ", "XZY", "ZXY", "ZYX", "YXZ", "YZX"};
    return items;
}

std::string VehicleEditor2::axisItem(const Ogre::Vector3& axis)
{
    // Exact comparison of floats works here because the vectors built from the items hold only 0,
    // 1 and 2. A stored axis that matches none of them, such as (0, 0, 0), is shown as "XYZ"
    // without being changed.
    for (const std::string& item : axisItems())
        if (axisVector(item) == axis)
            return item;
    return axisItems().front();
}

// Selected vehicles may have different numbers of wheels, so the index is checked against each
// one: an edit of index 3 passes over a vehicle with two wheels. The last argument is handed on to
// forEachComponent unchanged.
void VehicleEditor2::forEachWheel(size_t wheel, const std::function<void(WheelInfo&)>& apply, bool rebuildGizmos)
{
    forEachComponent(
        [&](Ogre::Component& target) {
            auto* vehicle = dynamic_cast<Vehicle*>(&target);
            if (vehicle && wheel < vehicle->wheels.size())
                apply(vehicle->wheels[wheel]);
        },
        rebuildGizmos);
}

void VehicleEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ComponentEditor2::init(std::move(nodes));
    const Vehicle* vehicle = shown<Vehicle>();
    if (!vehicle)
        return;
    addEnabledRow(true);
    addProperty(bind<Vehicle>(new PropBool(this, "Invert forward", vehicle->invertForward),
                              [](Vehicle& v, bool value) { v.invertForward = value; }, true));

    auto* axis = new PropComboBox(this, "Axis", axisItems());
    axis->setCurrentItem(axisItem(vehicle->axis));
    axis->setOnChangeCallback([this](Property*, std::string item) {
        // Translated once before the walk; the inner lambda may hold it by reference because it is
        // used only during this call.
        const Ogre::Vector3 value = axisVector(item);
        forEachComponent(
            [&value](Ogre::Component& target) {
                if (auto* v = dynamic_cast<Vehicle*>(&target))
                    v->axis = value;
            },
            true);
    });
    addProperty(axis);

    auto* wheels = new Property(this, "Wheels");
    wheels->showPopupButton = true;
    wheels->setPopupButtonText("+");
    // Appends a default wheel to the selected vehicles, each at its own end, so the new wheel can
    // have a different index in each.
    wheels->setPopupButtonCallback([this](TreeNode*) {
        forEachComponent(
            [](Ogre::Component& target) {
                if (auto* v = dynamic_cast<Vehicle*>(&target))
                    v->wheels.push_back(WheelInfo());
            },
            true);
        updateEditor();
    });
    for (size_t i = 0; i < vehicle->wheels.size(); ++i)
    {
        auto* wheelRow = new Property(this, "Wheel " + std::to_string(i + 1));
        wheelRow->userData = int(i);
        // The menu has one entry, so index 0 is "Remove". The wheel index is captured by value, as
        // the loop variable does not outlive init.
        wheelRow->setPopupMenu({"Remove"}, [this, i](TreeNode*, int item) {
            if (item != 0)
                return;
            forEachComponent(
                [i](Ogre::Component& target) {
                    auto* v = dynamic_cast<Vehicle*>(&target);
                    if (v && i < v->wheels.size())
                        v->wheels.erase(v->wheels.begin() + long(i));
                },
                true);
            // Removing index 1 moves the wheel at index 2 down to 1, so the indices captured by
            // the later rows no longer fit until the panel is refreshed.
            updateEditor();
        });
        // The wheel is passed by reference to supply start values while the rows are built; the
        // callbacks keep only the index.
        addWheelRows(wheelRow, i, vehicle->wheels[i]);
        wheels->addChild(wheelRow);
    }
    addProperty(wheels);
}

void VehicleEditor2::addWheelRows(Property* wheelRow, size_t wheel, const WheelInfo& shownWheel)
{
    // A row that stores one value into the wheel at this index of every selected vehicle.
    const auto bindWheel = [this, wheel](auto* row, auto write, bool gizmos) {
        // The generic value parameter lets one helper serve bool, float and vector rows. It
        // returns the row with its own type, so the result can go straight into addChild.
        row->setOnChangeCallback([this, wheel, write, gizmos](Property* edited, auto value) {
            if (acceptFinite(edited, value))
                forEachWheel(wheel, [&](WheelInfo& w) { write(w, value); }, gizmos);
        });
        return row;
    };

    auto* connected =
        new PropGameObject(this, "Connected object", sceneNodeNamed(shownWheel.connectedObjectName));
    connected->setSupportedFormats({"::SceneNode"});
    connected->setOnDropCallback([this, wheel, connected](TreeNode*, TreeNode* dropped) {
        // The dropped row is resolved to a scene node first. If there is none, both the row and
        // the wheels stay as they were.
        Ogre::SceneNode* node = sceneNodeNamed(dropped->alias);
        if (!node)
            return;
        connected->setValue(node);
        // Wheels store the node's name and not the pointer, and the row finds the node again by
        // that name when the panel is built.
        const std::string name = node->getName();
        forEachWheel(wheel, [&name](WheelInfo& w) { w.connectedObjectName = name; }, true);
    });
    wheelRow->addChild(connected);
    wheelRow->addChild(bindWheel(new PropBool(this, "Is Front Wheel", shownWheel.isFrontWheel),
                                 [](WheelInfo& w, bool v) { w.isFrontWheel = v; }, true));
    wheelRow->addChild(bindWheel(new PropVector3(this, "Connection Point", shownWheel.connectionPoint),
                                 [](WheelInfo& w, const Ogre::Vector3& v) { w.connectionPoint = v; }, true));
    auto* autoButton = new PropButton(this, "", "Auto");
    // This goes through forEachComponent because autoConfigureWheel belongs to the vehicle and
    // needs the index, while forEachWheel would hand over only the wheel.
    autoButton->setOnClickCallback([this, wheel](Property*) {
        forEachComponent(
            [wheel](Ogre::Component& target) {
                auto* v = dynamic_cast<Vehicle*>(&target);
                if (v && wheel < v->wheels.size())
                    v->autoConfigureWheel(wheel);
            },
            true);
        // The rows show values read when they were built, so a refresh is needed to pick up what
        // the vehicle has set.
        updateEditor();
    });
    wheelRow->addChild(autoButton);

    // The flag says whether an edit rebuilds the gizmos: it is set for radius and width and clear
    // for the suspension, friction and roll values.
    const struct
    {
        const char* label;
        float WheelInfo::*member;
        bool gizmos;
    } floats[] = {
        {"Radius", &WheelInfo::radius, true},
        {"Width", &WheelInfo::width, true},
        {"Suspension Stiffness", &WheelInfo::suspensionStiffness, false},
        {"Suspension Damping", &WheelInfo::suspensionDamping, false},
        {"Suspension Compression", &WheelInfo::suspensionCompression, false},
        {"Suspension Rest Length", &WheelInfo::suspensionRestLength, false},
        {"Friction", &WheelInfo::friction, false},
        {"Roll Influence", &WheelInfo::rollInfluence, false},
    };
    for (const auto& row : floats)
    {
        // Copied because the table is local to this function and the callback runs later. The flag
        // needs no such care, as bindWheel captures it by value.
        const auto member = row.member;
        wheelRow->addChild(bindWheel(new PropFloat(this, row.label, shownWheel.*member),
                                     [member](WheelInfo& w, float v) { w.*member = v; }, row.gizmos));
    }
    // Direction and axle are stored as entered, without being normalised here, and both edits
    // rebuild the gizmos.
    wheelRow->addChild(bindWheel(new PropVector3(this, "Direction", shownWheel.direction),
                                 [](WheelInfo& w, const Ogre::Vector3& v) { w.direction = v; }, true));
    wheelRow->addChild(bindWheel(new PropVector3(this, "Axle", shownWheel.axle),
                                 [](WheelInfo& w, const Ogre::Vector3& v) { w.axle = v; }, true));
}

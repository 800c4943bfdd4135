#pragma once

#include "Editor/Inspectors/ComponentEditor2.h"

struct WheelInfo;

// The vehicle's panel: its axes, and one group per wheel, which "+" on "Wheels" adds and the wheel's "Remove"
// takes away on every selected vehicle. Both rebuild the panel.
class VehicleEditor2 : public ComponentEditor2
{
public:
    void init(std::vector<Ogre::SceneNode*> nodes) override;

    // The axis item names in their order, and the item of an axis vector; "XYZ" for a vector that is none.
    static const std::vector<std::string>& axisItems();
    static std::string axisItem(const Ogre::Vector3& axis);

private:
    // Writes the wheel at `wheel` of every selected vehicle; a vehicle with fewer wheels is left alone.
    void forEachWheel(size_t wheel, const std::function<void(WheelInfo&)>& apply, bool rebuildGizmos);
    void addWheelRows(Property* wheelRow, size_t wheel, const WheelInfo& shownWheel);
};

/*
 * Builds the inspector rows for selected cameras and wires each row to write into the cameras. The
 * first selected camera supplies the values shown, while an edit goes to all the cameras found in
 * the selection at that moment. Two local helpers install most of the handlers: one refuses
 * numbers that are not finite, the other also holds the number to a range and can redraw the
 * wireframes. The projection row has its own handler, because it passes an index rather than a
 * value.
 */
#include "Editor/Inspectors/CameraEditor2.h"

#include "Editor/Shell/EditorIcons.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspectors/FiniteValues.h"
#include "Editor/Inspectors/SelectedObjects.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/Services/Engine.h"

#include <OgreMath.h>

#include <cmath>

namespace
{
// The camera keeps its field of view in radians and the row shows degrees: 90 degrees times this
// factor is about 1.5708 radians, and the factor below turns it back into 90.
const float toRadians = Ogre::Math::PI / 180.0f;
const float toDegrees = 180.0f / Ogre::Math::PI;
}

CameraEditor2::CameraEditor2()
{
    name = "CameraEditor";
}

void CameraEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ObjectEditor2::init(std::move(nodes));
    // Null when the selection holds no camera; the panel then keeps the base rows and gets no
    // "Camera" group.
    auto* camera = dynamic_cast<EngineCamera*>(firstObjectOfType(sceneNodes, "Camera"));
    if (!camera)
        return;

    // Writes every selected camera, then does `after` once.
    const auto bindCameras = [this](auto* row, auto write, std::function<void()> after) {
        // The handler outlives init, so it captures its helpers by value and reads the nodes
        // through `this`. Looking the cameras up again on each edit avoids keeping camera pointers
        // in the row.
        row->setOnChangeCallback([this, write, after](Property* edited, auto value) {
            if (!acceptFinite(edited, value))
                return;
            for (EngineCamera* each : objectsOfType<EngineCamera>(sceneNodes, "Camera"))
                write(*each, value);
            // An empty `after` is allowed; "Main camera" passes nullptr because it needs no
            // follow-up step.
            if (after)
                after();
        });
        return row;
    };
    const auto rebuildWireframes = [] {
        if (selectionManager)
            selectionManager->rebuildGizmos(true);
    };
    // A value outside the range changes and redraws nothing: OGRE's frustum asserts on a field of view of 180
    // degrees or more and on a negative orthographic window.
    const auto bindInRange = [&](PropFloat* row, NumberRange range, auto write, bool rebuild = true) {
        // `rebuildWireframes` is a local of init, so it is copied into the handler; a reference to
        // it would dangle once init returns.
        row->setOnChangeCallback([this, range, write, rebuild, rebuildWireframes](Property* edited, float value) {
            if (!acceptInRange(edited, value, range))
                return;
            for (EngineCamera* each : objectsOfType<EngineCamera>(sceneNodes, "Camera"))
                write(*each, value);
            // Runs after the loop, so an edit of ten cameras costs one rebuild.
            if (rebuild)
                rebuildWireframes();
        });
        return row;
    };

    auto* group = new Property(this, "Camera");
    group->icon = EditorIcons::load("Icons/Hierarchy/camera.png");
    group->addChild(bindCameras(new PropBool(this, "Main camera", isMainCamera(camera)),
                                [](EngineCamera& c, bool v) { setMainCamera(&c, v); }, nullptr));
    // Both ends are excluded: a clip distance of 0 is refused, and so is infinity.
    const NumberRange positive{0.0f, INFINITY, false, false, ""};
    group->addChild(bindInRange(new PropFloat(this, "Near clip plane", camera->getNearClipDistance()), positive,
                                [](EngineCamera& c, float v) { c.setNearClipDistance(v); }));
    group->addChild(bindInRange(new PropFloat(this, "Far clip plane", camera->getFarClipDistance()), positive,
                                [](EngineCamera& c, float v) { c.setFarClipDistance(v); }));
    group->addChild(bindInRange(new PropFloat(this, "Field of view", camera->getFOVy().valueRadians() * toDegrees),
                                {0.0f, 180.0f, false, false, " degrees"},
                                [](EngineCamera& c, float v) { c.setFOVy(Ogre::Radian(v * toRadians)); }));
    group->addChild(bindCameras(new PropColorPicker(this, "Clear color", camera->clearColor),
                                [](EngineCamera& c, const Ogre::ColourValue& v) { c.clearColor = v; },
                                [] {
                                    if (engine.deferredShadingSystem)
                                        engine.deferredShadingSystem->updateClearColor();
                                }));
    auto* projection = new PropComboBox(this, "Projection type", {"Perspective", "Orthographic"});
    // Index 0 is perspective and 1 is orthographic; the handler below relies on the same order, so
    // the item list and both mappings must change together.
    projection->currentItem = camera->getProjectionType() == Ogre::PT_PERSPECTIVE ? 0 : 1;
    projection->setOnChangeIndexCallback([this](Property*, int index) {
        for (EngineCamera* each : objectsOfType<EngineCamera>(sceneNodes, "Camera"))
            each->setProjectionType(index == 0 ? Ogre::PT_PERSPECTIVE : Ogre::PT_ORTHOGRAPHIC);
    });
    group->addChild(projection);
    // Zero is accepted here, unlike for the clip planes, and the last argument leaves the
    // wireframes as they are.
    group->addChild(bindInRange(new PropFloat(this, "Orthographic size", camera->getOrthographicSize()),
                                {0.0f, INFINITY, true, false, ""},
                                [](EngineCamera& c, float v) { c.setOrthographicSize(v); }, false));
    addProperty(group);
}

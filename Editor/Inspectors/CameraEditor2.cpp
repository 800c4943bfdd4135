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

namespace
{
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
    auto* camera = dynamic_cast<EngineCamera*>(firstObjectOfType(sceneNodes, "Camera"));
    if (!camera)
        return;

    // Writes every selected camera, then does `after` once.
    const auto bindCameras = [this](auto* row, auto write, std::function<void()> after) {
        row->setOnChangeCallback([this, write, after](Property*, auto value) {
            if (!isFiniteValue(value))
                return;
            for (EngineCamera* each : objectsOfType<EngineCamera>(sceneNodes, "Camera"))
                write(*each, value);
            if (after)
                after();
        });
        return row;
    };
    const auto rebuildWireframes = [] {
        if (selectionManager)
            selectionManager->rebuildGizmos(true);
    };
    // Clip planes and the field of view take positive values only; anything else changes and redraws nothing.
    const auto bindPositive = [&](PropFloat* row, auto write) {
        row->setOnChangeCallback([this, write, rebuildWireframes](Property*, float value) {
            if (!std::isfinite(value) || !(value > 0.0f))
                return;
            for (EngineCamera* each : objectsOfType<EngineCamera>(sceneNodes, "Camera"))
                write(*each, value);
            rebuildWireframes();
        });
        return row;
    };

    auto* group = new Property(this, "Camera");
    group->icon = EditorIcons::load("Icons/Hierarchy/camera.png");
    group->addChild(bindCameras(new PropBool(this, "Main camera", isMainCamera(camera)),
                                [](EngineCamera& c, bool v) { setMainCamera(&c, v); }, nullptr));
    group->addChild(bindPositive(new PropFloat(this, "Near clip plane", camera->getNearClipDistance()),
                                 [](EngineCamera& c, float v) { c.setNearClipDistance(v); }));
    group->addChild(bindPositive(new PropFloat(this, "Far clip plane", camera->getFarClipDistance()),
                                 [](EngineCamera& c, float v) { c.setFarClipDistance(v); }));
    group->addChild(bindPositive(new PropFloat(this, "Field of view", camera->getFOVy().valueRadians() * toDegrees),
                                 [](EngineCamera& c, float v) { c.setFOVy(Ogre::Radian(v * toRadians)); }));
    group->addChild(bindCameras(new PropColorPicker(this, "Clear color", camera->clearColor),
                                [](EngineCamera& c, const Ogre::ColourValue& v) { c.clearColor = v; },
                                [] {
                                    if (engine.deferredShadingSystem)
                                        engine.deferredShadingSystem->updateClearColor();
                                }));
    auto* projection = new PropComboBox(this, "Projection type", {"Perspective", "Orthographic"});
    projection->currentItem = camera->getProjectionType() == Ogre::PT_PERSPECTIVE ? 0 : 1;
    projection->setOnChangeIndexCallback([this](Property*, int index) {
        for (EngineCamera* each : objectsOfType<EngineCamera>(sceneNodes, "Camera"))
            each->setProjectionType(index == 0 ? Ogre::PT_PERSPECTIVE : Ogre::PT_ORTHOGRAPHIC);
    });
    group->addChild(projection);
    group->addChild(bindCameras(new PropFloat(this, "Orthographic size", camera->getOrthographicSize()),
                                [](EngineCamera& c, float v) { c.setOrthographicSize(v); }, nullptr));
    addProperty(group);
}

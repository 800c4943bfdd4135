/*
 * Shows the values of the first selected light and writes each accepted edit to all selected
 * lights. The handlers look the lights up again from sceneNodes at every edit instead of keeping
 * pointers to them. Numbers and colours pass a finite or range check before any light is touched.
 * Work on shadow state goes through queue, while wireframes are rebuilt at once. A type change
 * also rebuilds the rows, because which rows exist depends on the type.
 */
#include "Editor/Inspectors/LightEditor2.h"

#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspectors/FiniteValues.h"
#include "Editor/Inspectors/SelectedObjects.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/EditorIcons.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/Services/Engine.h"

#include <OgreMath.h>

#include <cmath>

namespace
{
const float toRadians = Ogre::Math::PI / 180.0f;
const float toDegrees = 180.0f / Ogre::Math::PI;

// Called after edits that alter a light's shape; without a selection manager it does nothing.
void rebuildWireframes()
{
    if (selectionManager)
        selectionManager->rebuildGizmos(true);
}

// With a main window the action runs later, otherwise inside this call. Actions must therefore not
// hold references to locals or rows; the ones queued here capture nothing and look up the engine
// when they run.
void queue(std::function<void()> action)
{
    if (mainWindow)
        mainWindow->addDeferredAction(std::move(action));
    else
        action();
}

void queueShadowRefresh()
{
    queue([] { refreshAllLightShadows(); });
}

// The texts must match the items of the "Type" combo and the comparisons in changeType. A type
// outside these three gives an empty text.
const char* typeItem(Ogre::Light::LightTypes type)
{
    switch (type)
    {
    case Ogre::Light::LT_DIRECTIONAL:
        return "Directional";
    case Ogre::Light::LT_POINT:
        return "Point";
    case Ogre::Light::LT_SPOTLIGHT:
        return "Spot";
    default:
        return "";
    }
}
}

LightEditor2::LightEditor2()
{
    name = "LightEditor";
}

// Any text other than "Directional" and "Spot" ends as a point light with code 0, the starting
// values.
void LightEditor2::changeType(const std::string& item)
{
    Ogre::Light::LightTypes type = Ogre::Light::LT_POINT;
    float code = 0.0f;
    if (item == "Directional")
    {
        type = Ogre::Light::LT_DIRECTIONAL;
        code = 2.0f;
    }
    else if (item == "Spot")
    {
        type = Ogre::Light::LT_SPOTLIGHT;
        code = 1.0f;
    }
    for (EngineLight* light : objectsOfType<EngineLight>(sceneNodes, "Light"))
    {
        // Released before the type changes, so no texture made for the old type stays with the
        // light.
        light->releaseShadowTextures();
        light->setType(type);
        // The first component repeats the type as a number: 0 point, 1 spot, 2 directional. This
        // is not the order of OGRE's enum, where directional comes before spot, so the enum value
        // cannot be passed instead.
        light->setCustomParameter(1, Ogre::Vector4(code, 0.0f, 0.0f, 0.0f));
    }
    // The system is tested when the action runs, since it may be gone by then.
    queue([] {
        if (engine.deferredShadingSystem)
            engine.deferredShadingSystem->resetShadowTextures();
    });
    // At once: the next frame must build volumes of the new type.
    if (engine.deferredShadingSystem)
        engine.deferredShadingSystem->clearLightCache();
    rebuildWireframes();
    // Going from "Point" to "Spot", for example, adds the two angle rows and the falloff row.
    updateEditor();
    queueShadowRefresh();
}

void LightEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ObjectEditor2::init(std::move(nodes));
    // With no light, or one that is not an EngineLight, only the object rows remain.
    auto* light = dynamic_cast<EngineLight*>(firstObjectOfType(sceneNodes, "Light"));
    if (!light)
        return;
    // Radius and the spotlight rows exist for some types only, so no single set of rows would fit
    // a mixed selection.
    for (EngineLight* other : objectsOfType<EngineLight>(sceneNodes, "Light"))
        if (other->getType() != light->getType())
            return;

    // Ties a row to a write on every selected light. A refused value returns before the loop, so
    // no light gets it; `after` runs once per edit, not once per light, and may be null. write and
    // after are captured by value because the handler outlives init.
    const auto bindLights = [this](auto* row, auto write, void (*after)()) {
        row->setOnChangeCallback([this, write, after](Property* edited, auto value) {
            if (!acceptFinite(edited, value))
                return;
            for (EngineLight* each : objectsOfType<EngineLight>(sceneNodes, "Light"))
                write(*each, value);
            if (after)
                after();
        });
        return row;
    };

    // The values that shape a light's volume and its shadow camera: a negative radius or a cone angle outside
    // 0 to 180 degrees turns their bounding boxes inside out, on which OGRE asserts.
    const auto bindShape = [this](PropFloat* row, NumberRange range, auto write) {
        // Works like bindLights but checks against a range, which is copied into the handler
        // because the ranges are locals of init.
        row->setOnChangeCallback([this, range, write](Property* edited, float value) {
            if (!acceptInRange(edited, value, range))
                return;
            for (EngineLight* each : objectsOfType<EngineLight>(sceneNodes, "Light"))
                write(*each, value);
            rebuildWireframes();
        });
        return row;
    };
    // Zero is allowed and there is no upper limit: typing -1 prints "takes values from 0; -1 is
    // refused".
    const NumberRange radius{0.0f, INFINITY, true, false, ""};
    // The upper end is left out: 179.9 is stored, 180 is refused.
    const NumberRange coneAngle{0.0f, 180.0f, true, false, " degrees"};

    auto* group = new Property(this, "Light");
    group->icon = EditorIcons::load("Icons/Hierarchy/light.png");

    auto* type = new PropComboBox(this, "Type", {"Directional", "Point", "Spot"});
    type->setCurrentItem(typeItem(light->getType()));
    type->setOnChangeCallback([this](Property*, std::string item) { changeType(item); });
    group->addChild(type);

    // The stored mode serves directly as the item index, so the items must stay in the order of
    // the mode numbers.
    auto* mode = new PropComboBox(this, "Mode", {"Realtime", "Baked", "Mixed"});
    // A stored mode that no item names shows as its number and stays until an item is chosen.
    mode->currentItem = light->lightMode >= 0 && light->lightMode <= 2 ? light->lightMode : -1;
    mode->outsidePreview = std::to_string(light->lightMode);
    mode->setOnChangeCallback([this](Property*, std::string item) {
        const int value = item == "Baked" ? EngineLight::Baked : item == "Mixed" ? EngineLight::Mixed : EngineLight::Realtime;
        for (EngineLight* each : objectsOfType<EngineLight>(sceneNodes, "Light"))
            each->lightMode = value;
        queueShadowRefresh();
    });
    group->addChild(mode);

    group->addChild(bindLights(new PropFloat(this, "Intensity", light->getPowerScale()),
                               [](EngineLight& l, float v) { l.setPowerScale(v); }, nullptr));
    if (light->getType() != Ogre::Light::LT_DIRECTIONAL)
        group->addChild(bindShape(new PropFloat(this, "Radius", light->getAttenuationRange()), radius,
                                  [](EngineLight& l, float v) {
                                      // OGRE sets the four attenuation values together, so the
                                      // other three are read back from the same light and each
                                      // light keeps its own.
                                      l.setAttenuation(v, l.getAttenuationConstant(), l.getAttenuationLinear(),
                                                       l.getAttenuationQuadric());
                                  }));
    if (light->getType() == Ogre::Light::LT_SPOTLIGHT)
    {
        // Typed degrees are checked before the conversion: 45 passes the range and is stored as
        // about 0.785 radians.
        group->addChild(bindShape(
            new PropFloat(this, "Inner spotlight angle", light->getSpotlightInnerAngle().valueRadians() * toDegrees),
            coneAngle, [](EngineLight& l, float v) { l.setSpotlightInnerAngle(Ogre::Radian(v * toRadians)); }));
        group->addChild(bindShape(
            new PropFloat(this, "Outer spotlight angle", light->getSpotlightOuterAngle().valueRadians() * toDegrees),
            coneAngle, [](EngineLight& l, float v) { l.setSpotlightOuterAngle(Ogre::Radian(v * toRadians)); }));
        // The falloff is not an angle, so it is only checked for being finite.
        group->addChild(bindLights(new PropFloat(this, "Spotlight falloff", light->getSpotlightFalloff()),
                                   [](EngineLight& l, float v) { l.setSpotlightFalloff(v); }, rebuildWireframes));
    }
    group->addChild(bindLights(new PropBool(this, "Cast shadows", light->getCastShadows()),
                               [](EngineLight& l, bool v) { l.setCastShadows(v); }, queueShadowRefresh));
    group->addChild(bindLights(new PropFloat(this, "Shadow bias", light->shadowBias),
                               [](EngineLight& l, float v) { l.shadowBias = v; }, nullptr));
    // One NaN or infinite channel refuses the whole colour.
    group->addChild(bindLights(new PropColorPicker(this, "Diffuse color", light->getDiffuseColour()),
                               [](EngineLight& l, const Ogre::ColourValue& v) { l.setDiffuseColour(v); }, nullptr));
    group->addChild(bindLights(new PropColorPicker(this, "Specular color", light->getSpecularColour()),
                               [](EngineLight& l, const Ogre::ColourValue& v) { l.setSpecularColour(v); }, nullptr));
    addProperty(group);
}

/*
 * Builds the inspector rows for the selected particle systems and writes the user's changes back
 * to them. `init` reads the first node's system and builds a tree of settings, emitters and
 * affectors; the row handlers then go through `forEachSystem`, `forEachEmitter` or
 * `forEachAffector`, which look their targets up again from `sceneNodes` at the moment of the
 * change. An emitter's or affector's group row carries its index in `userData`, and the rows below
 * find it by walking up the tree, so the handlers keep no OGRE pointers. Typed numbers pass
 * through `acceptsTyped` before they are set. Adding or removing an emitter or affector changes
 * the lists the tree was built from, so those methods end with `updateEditor`.
 */
#include "Editor/AssetEditors/ParticleSystemEditor2.h"

#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorIcons.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/ParticleParameterCheck.h"

#include <OgreMath.h>
#include <OgreParticleAffector.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemRenderer.h>
#include <OgreSceneNode.h>
#include <OgreStringConverter.h>

#include <algorithm>
#include <any>
#include <cctype>
#include <initializer_list>

// These are the type names handed to OGRE, in the same order as `emitterMenu`: a menu item's
// position is used directly as an index here. Item 4, shown as "Hollow Ellipsoid", creates a
// "HollowEllipsoid", so an entry must be added to both lists at the same place.
const std::vector<std::string> ParticleSystemEditor2::emitterTypes = {"Point",     "Box",
                                                                      "Cylinder",  "Ellipsoid",
                                                                      "HollowEllipsoid", "Ring"};
const std::vector<std::string> ParticleSystemEditor2::emitterMenu = {"Point",     "Box",
                                                                     "Cylinder",  "Ellipsoid",
                                                                     "Hollow Ellipsoid", "Ring"};
// Runs parallel to `affectorMenu` in the same way: choosing item 1, "Color Fade", adds a
// "ColourFader". Reordering one list alone would make the menu create the wrong type.
const std::vector<std::string> ParticleSystemEditor2::affectorTypes = {
    "LinearForce", "ColourFader", "ColourFader2", "Scaler", "Rotator", "ColourInterpolator", "DirectionRandomiser"};
const std::vector<std::string> ParticleSystemEditor2::affectorMenu = {
    "Linear Force", "Color Fade", "Color Fade 2", "Scale", "Rotation", "Color Interpolate", "Direction Randomize"};
// These strings are the renderer's own values for its "billboard_type" parameter, shown and
// written unchanged, so they cannot be reworded for display.
const std::vector<std::string> ParticleSystemEditor2::billboardTypes = {
    "point", "oriented_common", "oriented_self", "perpendicular_common", "perpendicular_self"};

namespace
{
// The emitter or affector index of the group that holds the row: the nearest row up the tree tagged with one.
int indexTag(const TreeNode* row)
{
    // The pointer form of `any_cast` gives null for an empty or differently typed tag instead of
    // throwing, so untagged rows such as "State 1" are passed over until the emitter's or
    // affector's row is reached. The tag must be stored as exactly `int`.
    for (const TreeNode* up = row; up; up = up->parent)
        if (const int* index = std::any_cast<int>(&up->userData))
            return *index;
    // No tagged row was found; the range checks in the loops over emitters and affectors reject
    // -1, so the change then does nothing.
    return -1;
}

// Formats with six significant digits, so 0.12345678 becomes "0.123457". The text is used both in
// console messages and as the value of OGRE string parameters.
std::string realText(float value)
{
    return Ogre::StringConverter::toString(Ogre::Real(value), 6, 0, ' ');
}

// OGRE's particle system and its plug-in end the program on a number that is not finite and on a negative particle
// size or time to live: such a typed value is not set, and the console says why.
bool acceptsTyped(const std::string& label, std::initializer_list<float> values, bool notNegative = false)
{
    // Collects the numbers, separated by spaces, so that a refused vector is reported whole, for
    // example "-1 2".
    std::string shown;
    bool finite = true, negative = false;
    for (float value : values)
    {
        shown += (shown.empty() ? "" : " ") + realText(value);
        finite = finite && ParticleParameterCheck::isFinite(value);
        negative = negative || value < 0.0f;
    }
    // The finite test comes first because a NaN compares false with zero and would not count as
    // negative. Negative numbers are refused only when the caller asks for it.
    const char* reason = !finite ? "it must be a finite number" : notNegative && negative ? "it cannot be negative" : nullptr;
    // Without a console window the value is still refused, just without a message.
    if (reason && consoleWindow)
    {
        std::string name = label;
        // The label is lowered to fit inside the sentence: "Emission rate" is reported as "The
        // emission rate ...". The `unsigned char` parameter matters because `tolower` is undefined
        // for negative character values.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        consoleWindow->log("The " + name + " " + shown + " is not set: " + reason, ConsoleWindow::Warning);
    }
    return !reason;
}

// Checks the four channels together; negative channels pass as long as they are finite. The braced
// list selects the `initializer_list` overload, which needs no user-defined conversion, so this
// does not call itself.
bool acceptsTyped(const std::string& label, const Ogre::ColourValue& colour)
{
    return acceptsTyped(label, {colour.r, colour.g, colour.b, colour.a});
}

// Makes an expanded group row that is not yet attached to anything: the caller has to add it to a
// parent or delete it, as `init` does when the lists differ.
Property* group(PropertyEditor* editor, const std::string& name, int index = -1)
{
    auto* row = new Property(editor, name);
    row->expanded = true;
    // Only the rows of single emitters and affectors are tagged. Other groups stay untagged so
    // that `indexTag` continues past them to the row that counts.
    if (index >= 0)
        row->userData = index;
    return row;
}
}

ParticleSystemEditor2::ParticleSystemEditor2()
{
    name = "ParticleSystemEditor";
}

// The cast is unchecked: the node must have a particle system as its first attached object.
Ogre::ParticleSystem* ParticleSystemEditor2::systemOf(Ogre::SceneNode* node)
{
    return static_cast<Ogre::ParticleSystem*>(node->getAttachedObject(0));
}

// Needs a non-empty selection, which `init` checks before its first use.
Ogre::ParticleSystem* ParticleSystemEditor2::referenceSystem() const
{
    return systemOf(sceneNodes.front());
}

// Calls `change` for each system before returning, which is why callers may pass lambdas that
// capture their locals by reference. It walks a copy of the node list, so the loop stays valid
// even if a change leads to `sceneNodes` being replaced.
void ParticleSystemEditor2::forEachSystem(const std::function<void(Ogre::ParticleSystem*)>& change) const
{
    const std::vector<Ogre::SceneNode*> nodes = sceneNodes;
    for (Ogre::SceneNode* node : nodes)
        change(systemOf(node));
}

// The index is tested against each system separately. With index 2, a system holding two emitters
// is skipped while one holding three has its last emitter changed; -1 from `indexTag` matches
// none.
void ParticleSystemEditor2::forEachEmitter(int index, const std::function<void(Ogre::ParticleEmitter*)>& change) const
{
    forEachSystem(
        [&](Ogre::ParticleSystem* system)
        {
            if (index >= 0 && index < int(system->getNumEmitters()))
                change(system->getEmitter(Ogre::ushort(index)));
        });
}

// Applies the same per-system range test to affectors, so a stale or missing index is ignored
// rather than passed to OGRE.
void ParticleSystemEditor2::forEachAffector(int index,
                                            const std::function<void(Ogre::ParticleAffector*)>& change) const
{
    forEachSystem(
        [&](Ogre::ParticleSystem* system)
        {
            if (index >= 0 && index < int(system->getNumAffectors()))
                change(system->getAffector(Ogre::ushort(index)));
        });
}

// Compares each system with the first one by count and then type by type, so "Point, Box" and
// "Box, Point" do not match. The first system is also compared with itself, so a single selection
// matches.
bool ParticleSystemEditor2::emitterListsMatch() const
{
    Ogre::ParticleSystem* reference = referenceSystem();
    for (Ogre::SceneNode* node : std::vector<Ogre::SceneNode*>(sceneNodes))
    {
        Ogre::ParticleSystem* system = systemOf(node);
        // Equal counts must be established first, because the loop below uses the same index on
        // both systems.
        if (system->getNumEmitters() != reference->getNumEmitters())
            return false;
        for (Ogre::ushort i = 0; i < system->getNumEmitters(); ++i)
            if (system->getEmitter(i)->getType() != reference->getEmitter(i)->getType())
                return false;
    }
    return true;
}

// Follows the same steps for affectors. The two results are independent, so a selection can list
// its emitters while its affectors are left out.
bool ParticleSystemEditor2::affectorListsMatch() const
{
    Ogre::ParticleSystem* reference = referenceSystem();
    for (Ogre::SceneNode* node : std::vector<Ogre::SceneNode*>(sceneNodes))
    {
        Ogre::ParticleSystem* system = systemOf(node);
        if (system->getNumAffectors() != reference->getNumAffectors())
            return false;
        for (Ogre::ushort i = 0; i < system->getNumAffectors(); ++i)
            if (system->getAffector(i)->getType() != reference->getAffector(i)->getType())
                return false;
    }
    return true;
}

void ParticleSystemEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    // The parameter is moved from here, so the rest of the method reads the selection from
    // `sceneNodes`.
    ObjectEditor2::init(std::move(nodes));
    if (sceneNodes.empty())
        return;
    Ogre::ParticleSystem* reference = referenceSystem();
    Property* system = buildSystemRows(reference);

    // The group is created before the lists are compared and deleted again if they differ. A mixed
    // selection therefore loses the "+" menu along with the rows.
    Property* emitters = group(this, "Emitters");
    emitters->showPopupButton = true;
    emitters->setPopupButtonText("+");
    emitters->setPopupMenu(emitterMenu, [this](TreeNode*, int item) { addEmitter(item); });
    if (emitterListsMatch())
    {
        for (Ogre::ushort i = 0; i < reference->getNumEmitters(); ++i)
        {
            Ogre::ParticleEmitter* emitter = reference->getEmitter(i);
            // The index given here is what the handlers of all rows below will find through
            // `indexTag`; it has to be the emitter's position in the reference system.
            Property* row = group(this, emitter->getType(), i);
            // The index is read from the clicked row when the menu is used, not captured when the
            // row is built.
            row->setPopupMenu({"Remove"}, [this](TreeNode* target, int) { removeEmitter(indexTag(target)); });
            emitters->addChild(row);
            buildEmitterRows(row, emitter, i);
        }
        system->addChild(emitters);
    }
    else
        delete emitters;

    // Built and dropped like the emitters group, but judged by the affector lists alone.
    Property* affectors = group(this, "Affectors");
    affectors->showPopupButton = true;
    affectors->setPopupButtonText("+");
    affectors->setPopupMenu(affectorMenu, [this](TreeNode*, int item) { addAffector(item); });
    if (affectorListsMatch())
    {
        for (Ogre::ushort i = 0; i < reference->getNumAffectors(); ++i)
        {
            Ogre::ParticleAffector* affector = reference->getAffector(i);
            Property* row = group(this, affector->getType(), i);
            row->setPopupMenu({"Remove"}, [this](TreeNode* target, int) { removeAffector(indexTag(target)); });
            affectors->addChild(row);
            buildAffectorRows(row, affector, i);
        }
        system->addChild(affectors);
    }
    else
        delete affectors;

    addProperty(system);
}

// Reads the starting values from the reference system, while the handlers capture only `this` and
// write to the whole selection. The returned group is still unattached; `init` completes it and
// adds it to the page.
Property* ParticleSystemEditor2::buildSystemRows(Ogre::ParticleSystem* reference)
{
    Property* system = group(this, "Particle system");
    system->icon = EditorIcons::load("Icons/Hierarchy/particles.png");
    system->showPopupButton = true;
    system->setPopupButtonText("Play");
    system->setPopupButtonCallback([this](TreeNode*) { play(); });
    system->popupButtonEdits = false;

    // The row is read-only for typing, so a new material arrives by drop and is applied in
    // `onMaterialDropped`.
    auto* material = new PropString(this, "Material", reference->getMaterialName());
    material->readOnly = true;
    material->setSupportedFormats({"material"});
    material->setOnDropCallback([this](TreeNode* row, TreeNode* dropped) { onMaterialDropped(row, dropped); });
    system->addChild(material);

    auto* emit = new PropBool(this, "Emit", reference->getEmitting());
    emit->setOnChangeCallback(
        [this](Property*, bool value) { forEachSystem([&](Ogre::ParticleSystem* s) { s->setEmitting(value); }); });
    system->addChild(emit);

    auto* local = new PropBool(this, "Local", reference->getKeepParticlesInLocalSpace());
    local->setOnChangeCallback(
        [this](Property*, bool value)
        { forEachSystem([&](Ogre::ParticleSystem* s) { s->setKeepParticlesInLocalSpace(value); }); });
    system->addChild(local);

    auto* billboard = new PropComboBox(this, "Billboard type", billboardTypes);
    // A system may have no renderer yet; the combo box then keeps its initial item, and the
    // handler below likewise skips such systems.
    if (Ogre::ParticleSystemRenderer* renderer = reference->getRenderer())
        billboard->setCurrentItem(renderer->getParameter("billboard_type"));
    billboard->setOnChangeCallback(
        [this](Property*, const std::string& item)
        {
            forEachSystem(
                [&](Ogre::ParticleSystem* s)
                {
                    if (Ogre::ParticleSystemRenderer* renderer = s->getRenderer())
                        renderer->setParameter("billboard_type", item);
                });
        });
    system->addChild(billboard);

    auto* shadows = new PropBool(this, "Cast shadows", reference->getCastShadows());
    shadows->setOnChangeCallback(
        [this](Property*, bool value) { forEachSystem([&](Ogre::ParticleSystem* s) { s->setCastShadows(value); }); });
    system->addChild(shadows);

    auto* speed = new PropFloat(this, "Speed", reference->getSpeedFactor());
    speed->setOnChangeCallback(
        [this](Property*, float value)
        {
            if (acceptsTyped("Speed", {value}))
                forEachSystem([&](Ogre::ParticleSystem* s) { s->setSpeedFactor(value); });
        });
    system->addChild(speed);

    auto* size = new PropVector2(this, "Size", Ogre::Vector2(reference->getDefaultWidth(), reference->getDefaultHeight()));
    size->setOnChangeCallback(
        [this](Property*, const Ogre::Vector2& value)
        {
            // The pair is accepted or refused as a whole: typing (2, -1) sets neither width nor
            // height.
            if (!acceptsTyped("Size", {value.x, value.y}, true))
                return;
            forEachSystem(
                [&](Ogre::ParticleSystem* s)
                {
                    s->setDefaultWidth(value.x);
                    s->setDefaultHeight(value.y);
                });
        });
    system->addChild(size);
    return system;
}

// The `index` argument is not needed, because handlers take the index from the tag on `group`.
// That parameter also hides the free function `group`, hence the `::group` call further down.
void ParticleSystemEditor2::buildEmitterRows(Property* group, Ogre::ParticleEmitter* emitter, int index)
{
    (void)index;
    // A (minimum, maximum) pair row; the handler sets the minimum first, as the pair was typed.
    auto range = [this, group](const std::string& label, float min, float max,
                               void (Ogre::ParticleEmitter::*setMin)(Ogre::Real),
                               void (Ogre::ParticleEmitter::*setMax)(Ogre::Real), bool notNegative = false)
    {
        // The label and the two setter pointers are copied into the handler, which runs long after
        // this helper has returned. Typing (1, 3) calls the minimum setter with 1 and the maximum
        // setter with 3 on the indexed emitter of each system.
        auto* row = new PropVector2(this, label, Ogre::Vector2(min, max));
        row->setOnChangeCallback(
            [this, label, setMin, setMax, notNegative](Property* changed, const Ogre::Vector2& value)
            {
                if (!acceptsTyped(label, {value.x, value.y}, notNegative))
                    return;
                forEachEmitter(indexTag(changed),
                               [&](Ogre::ParticleEmitter* e)
                               {
                                   (e->*setMin)(value.x);
                                   (e->*setMax)(value.y);
                               });
            });
        group->addChild(row);
    };

    auto* enabled = new PropBool(this, "Enabled", emitter->getEnabled());
    enabled->setOnChangeCallback(
        [this](Property* changed, bool value)
        { forEachEmitter(indexTag(changed), [&](Ogre::ParticleEmitter* e) { e->setEnabled(value); }); });
    group->addChild(enabled);

    // The row works in degrees while OGRE stores radians, so the value is converted here and back
    // in the handler: about 1.5708 is shown as 90.
    auto* angle = new PropFloat(this, "Max angle", Ogre::Radian(emitter->getAngle()).valueDegrees());
    angle->setOnChangeCallback(
        [this](Property* changed, float degrees)
        {
            if (!acceptsTyped("Max angle", {degrees}))
                return;
            forEachEmitter(indexTag(changed),
                           [&](Ogre::ParticleEmitter* e) { e->setAngle(Ogre::Radian(Ogre::Degree(degrees))); });
        });
    group->addChild(angle);

    auto* rate = new PropFloat(this, "Emission rate", emitter->getEmissionRate());
    rate->setOnChangeCallback(
        [this](Property* changed, float value)
        {
            if (acceptsTyped("Emission rate", {value}))
                forEachEmitter(indexTag(changed), [&](Ogre::ParticleEmitter* e) { e->setEmissionRate(value); });
        });
    group->addChild(rate);

    auto* colour = new PropColorPicker(this, "Start color", emitter->getColour());
    colour->setOnChangeCallback(
        [this](Property* changed, const Ogre::ColourValue& value)
        {
            if (acceptsTyped("Start color", value))
                forEachEmitter(indexTag(changed), [&](Ogre::ParticleEmitter* e) { e->setColour(value); });
        });
    group->addChild(colour);

    auto* direction = new PropVector3(this, "Direction", emitter->getDirection());
    direction->setOnChangeCallback(
        [this](Property* changed, const Ogre::Vector3& value)
        {
            if (acceptsTyped("Direction", {value.x, value.y, value.z}))
                forEachEmitter(indexTag(changed), [&](Ogre::ParticleEmitter* e) { e->setDirection(value); });
        });
    group->addChild(direction);

    range("Duration", emitter->getMinDuration(), emitter->getMaxDuration(), &Ogre::ParticleEmitter::setMinDuration,
          &Ogre::ParticleEmitter::setMaxDuration);
    range("Velocity", emitter->getMinParticleVelocity(), emitter->getMaxParticleVelocity(),
          &Ogre::ParticleEmitter::setMinParticleVelocity, &Ogre::ParticleEmitter::setMaxParticleVelocity);
    range("Repeat delay", emitter->getMinRepeatDelay(), emitter->getMaxRepeatDelay(),
          &Ogre::ParticleEmitter::setMinRepeatDelay, &Ogre::ParticleEmitter::setMaxRepeatDelay);
    // Of the four pairs only this one refuses negative numbers: (-1, 2) is rejected here but
    // accepted as a velocity.
    range("Life time", emitter->getMinTimeToLive(), emitter->getMaxTimeToLive(),
          &Ogre::ParticleEmitter::setMinTimeToLive, &Ogre::ParticleEmitter::setMaxTimeToLive, true);

    // The outer size of hollow shapes has no rows: the sub-group follows the exact type.
    const std::string type = emitter->getType();
    // Holds pairs of row label and OGRE parameter name. The parameters belong to the concrete
    // emitter types, so they are reached by name as text rather than through `ParticleEmitter`
    // setters.
    std::vector<std::pair<std::string, std::string>> sizes;
    if (type == "Box" || type == "Cylinder" || type == "Ellipsoid")
        sizes = {{"Width", "width"}, {"Height", "height"}, {"Depth", "depth"}};
    else if (type == "HollowEllipsoid")
        sizes = {{"Inner width", "inner_width"}, {"Inner height", "inner_height"}, {"Inner depth", "inner_depth"}};
    else if (type == "Ring")
        sizes = {{"Inner width", "inner_width"}, {"Inner height", "inner_height"}};
    // A "Point" emitter, or a type not named above, has no size rows and so gets no empty
    // sub-group.
    if (sizes.empty())
        return;
    // This sub-group is left untagged, so its size rows resolve to the index of the emitter's row
    // above it.
    Property* shape = ::group(this, type);
    for (const auto& [label, parameter] : sizes)
    {
        // Text that cannot be parsed as a number shows as 0.
        auto* row = new PropFloat(this, label, Ogre::StringConverter::parseReal(emitter->getParameter(parameter), 0));
        // Label and parameter are copied under their own names because they are bindings to
        // elements of the local `sizes`, which is gone by the time the handler runs.
        row->setOnChangeCallback(
            [this, label = label, parameter = parameter](Property* changed, float value)
            {
                const std::string text = realText(value);
                // ParticleFX aborts the program on an inner size outside the open range (0, 1).
                if (parameter.compare(0, 6, "inner_") == 0 && !(value > 0.0f && value < 1.0f))
                {
                    // Values of 0 and 1 end up here, and so does NaN, since the range test is
                    // negated. The test looks at the "inner_" prefix, so plain "width", "height"
                    // and "depth" do not go through it.
                    if (consoleWindow)
                        consoleWindow->log("The inner size " + text +
                                               " is not set: it is a fraction of the outer size, above 0 and below 1",
                                           ConsoleWindow::Warning);
                    return;
                }
                if (!acceptsTyped(label, {value}))
                    return;
                forEachEmitter(indexTag(changed),
                               [&](Ogre::ParticleEmitter* e) { e->setParameter(parameter, text); });
            });
        shape->addChild(row);
    }
    group->addChild(shape);
}

// Affector settings are read and written as named text parameters, with the rows chosen by the
// exact type. A type without a branch below shows just its group row with the "Remove" menu.
void ParticleSystemEditor2::buildAffectorRows(Property* group, Ogre::ParticleAffector* affector, int index)
{
    (void)index;
    // Handlers copy this helper and reach their target by index, so they do not depend on the
    // `affector` pointer used while the rows are built.
    auto write = [this](Property* changed, const std::string& parameter, const std::string& text)
    { forEachAffector(indexTag(changed), [&](Ogre::ParticleAffector* a) { a->setParameter(parameter, text); }); };
    // The affector pointer is used only to read the starting value; the row's handler copies
    // `write`, the label and the parameter name.
    auto real = [this, affector, write](Property* parent, const std::string& label, const std::string& parameter)
    {
        auto* row = new PropFloat(this, label, Ogre::StringConverter::parseReal(affector->getParameter(parameter), 0));
        row->setOnChangeCallback(
            [write, label, parameter](Property* changed, float value)
            {
                if (acceptsTyped(label, {value}))
                    write(changed, parameter, realText(value));
            });
        parent->addChild(row);
    };
    // The suffix chooses the parameter set: an empty one gives "red", while "2" gives "red2".
    // Capturing by reference is fine because this helper runs only during the build.
    auto colourState = [&](Property* parent, const std::string& suffix)
    {
        real(parent, "Red", "red" + suffix);
        real(parent, "Green", "green" + suffix);
        real(parent, "Blue", "blue" + suffix);
        real(parent, "Alpha", "alpha" + suffix);
    };

    const std::string type = affector->getType();
    if (type == "LinearForce")
    {
        // The two items are the parameter's own values, so they are read and written without
        // translation.
        auto* application = new PropComboBox(this, "Force application", {"add", "average"});
        application->setCurrentItem(affector->getParameter("force_application"));
        application->setOnChangeCallback([write](Property* changed, const std::string& item)
                                         { write(changed, "force_application", item); });
        group->addChild(application);
        auto* force = new PropVector3(
            this, "Force vector",
            Ogre::StringConverter::parseVector3(affector->getParameter("force_vector"), Ogre::Vector3::ZERO));
        force->setOnChangeCallback(
            [write](Property* changed, const Ogre::Vector3& value)
            {
                if (acceptsTyped("Force vector", {value.x, value.y, value.z}))
                    write(changed, "force_vector", Ogre::StringConverter::toString(value));
            });
        group->addChild(force);
    }
    else if (type == "ColourFader")
        colourState(group, "");
    else if (type == "ColourFader2")
    {
        // The state number serves both as the group's caption and as the parameter suffix, giving
        // "red1" to "alpha1" and "red2" to "alpha2".
        for (const char* state : {"1", "2"})
        {
            Property* sub = ::group(this, std::string("State ") + state);
            colourState(sub, state);
            group->addChild(sub);
        }
        real(group, "Change time", "state_change");
    }
    else if (type == "Scaler")
        real(group, "Scale rate", "rate");
    else if (type == "Rotator")
    {
        real(group, "Speed range start", "rotation_speed_range_start");
        real(group, "Speed range end", "rotation_speed_range_end");
        real(group, "Rotation range start", "rotation_range_start");
        real(group, "Rotation range end", "rotation_range_end");
    }
    else if (type == "ColourInterpolator")
    {
        // Captions count from 1 but the parameters count from 0: for n = 3 the rows "Time 3" and
        // "Color 3" edit "time2" and "colour2".
        for (int n = 1; n <= 6; ++n)
        {
            const std::string number = std::to_string(n), slot = std::to_string(n - 1);
            Property* sub = ::group(this, "State " + number);
            real(sub, "Time " + number, "time" + slot);
            // A colour that cannot be parsed is shown as black.
            auto* colour = new PropColorPicker(
                this, "Color " + number,
                Ogre::StringConverter::parseColourValue(affector->getParameter("colour" + slot), Ogre::ColourValue::Black));
            colour->setOnChangeCallback(
                [write, label = "Color " + number, parameter = "colour" + slot](Property* changed,
                                                                               const Ogre::ColourValue& value)
                {
                    if (acceptsTyped(label, value))
                        write(changed, parameter, Ogre::StringConverter::toString(value));
                });
            sub->addChild(colour);
            group->addChild(sub);
        }
    }
    else if (type == "DirectionRandomiser")
    {
        real(group, "Randomness", "randomness");
        real(group, "Scope", "scope");
        auto* keep = new PropBool(this, "Keep velocity",
                                  Ogre::StringConverter::parseBool(affector->getParameter("keep_velocity"), false));
        // The parameter takes text, so the flag is written as the words "true" and "false".
        keep->setOnChangeCallback([write](Property* changed, bool value)
                                  { write(changed, "keep_velocity", value ? "true" : "false"); });
        group->addChild(keep);
    }
}

void ParticleSystemEditor2::addEmitter(int item)
{
    // Each system gets the new emitter at the end of its list, so lists that matched before still
    // match when the rows are rebuilt.
    if (item >= 0 && item < int(emitterTypes.size()))
        forEachSystem([&](Ogre::ParticleSystem* s) { s->addEmitter(emitterTypes[size_t(item)]); });
    updateEditor();
}

void ParticleSystemEditor2::addAffector(int item)
{
    // The menu position is checked against the type list it indexes, and the new affector is
    // likewise appended to each system.
    if (item >= 0 && item < int(affectorTypes.size()))
        forEachSystem([&](Ogre::ParticleSystem* s) { s->addAffector(affectorTypes[size_t(item)]); });
    updateEditor();
}

// Removing shifts the later emitters down: taking index 1 from "Point, Box, Ring" makes the ring
// index 1, while its row is still tagged 2. The rebuild brings the tags back in line.
void ParticleSystemEditor2::removeEmitter(int index)
{
    forEachSystem(
        [&](Ogre::ParticleSystem* s)
        {
            if (index >= 0 && index < int(s->getNumEmitters()))
                s->removeEmitter(Ogre::ushort(index));
        });
    updateEditor();
}

// Affector indices shift in the same way, so the rows must be rebuilt here too.
void ParticleSystemEditor2::removeAffector(int index)
{
    forEachSystem(
        [&](Ogre::ParticleSystem* s)
        {
            if (index >= 0 && index < int(s->getNumAffectors()))
                s->removeAffector(Ogre::ushort(index));
        });
    updateEditor();
}

void ParticleSystemEditor2::play()
{
    forEachSystem(
        [](Ogre::ParticleSystem* s)
        {
            for (Ogre::ushort i = 0; i < s->getNumEmitters(); ++i)
            {
                // Switching an emitter on makes OGRE start a new duration countdown, which lets an
                // emitter whose time has run out emit again.
                s->getEmitter(i)->setEnabled(false);
                s->getEmitter(i)->setEnabled(true);
            }
        });
}

void ParticleSystemEditor2::onMaterialDropped(TreeNode* materialRow, TreeNode* dropped)
{
    const std::string material = dropped->getPath();
    // Shows the dropped path in the row. A target that is not a `PropString` is left alone, yet
    // the systems below still receive the material.
    if (auto* row = dynamic_cast<PropString*>(materialRow))
        row->setValue(material);
    // The asset path itself serves as the material name and is looked up in the "Assets" resource
    // group.
    forEachSystem([&](Ogre::ParticleSystem* s) { s->setMaterialName(material, "Assets"); });
}

/*
 * Builds the button rows below the common element rows and writes edits to the buttons among the
 * selected nodes. A static table describes the four states, and one loop turns it into an image
 * row and a colour row per state. The two pointer events come from a similar table of member
 * pointers, so the same callbacks serve both. Start values are taken from the first node's button,
 * while writes walk the selection through forEachUIObject.
 */
#include "Editor/Inspectors/UIButtonEditor2.h"

#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspectors/FiniteValues.h"
#include "Editor/Shell/EditorIcons.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>

namespace
{
// Serves both as the first entry of the function list and as the text of a cleared object row.
const char* const NONE = "None";

// The state rows of one state: which texture and colour, and what a change of each does to a button.
struct State
{
    // The two member pointers are used to read the start values, and the two functions to write
    // edits, because some states need more than a plain assignment.
    const char* imageRow;
    const char* colorRow;
    Ogre::TexturePtr UIButton::*texture;
    Ogre::ColourValue UIButton::*color;
    std::function<void(UIButton&, const std::string&)> setImage;
    std::function<void(UIButton&, const Ogre::ColourValue&)> setColor;
};

// The list is static because the row callbacks keep references to its entries and run long after
// init has returned. A list local to init would leave them dangling.
const std::vector<State>& states()
{
    static const std::vector<State> list = {
        {"Normal image", "Normal color", &UIButton::normalTexture, &UIButton::normalColor,
         [](UIButton& button, const std::string& path)
         {
             button.setNormalStateImage(path);
             button.setTexture(path); // shown at once
         },
         [](UIButton& button, const Ogre::ColourValue& value)
         {
             // The new state colour is in place before setColor runs again with the tint the
             // button already has. currentColor is assigned last, so it ends up as the new value
             // whatever setColor does to it.
             button.normalColor = value;
             button.setColor(button.color);
             button.currentColor = value;
         }},
        {"Hover image", "Hover color", &UIButton::hoverTexture, &UIButton::hoverColor,
         [](UIButton& button, const std::string& path) { button.setHoverStateImage(path); },
         [](UIButton& button, const Ogre::ColourValue& value) { button.hoverColor = value; }},
        {"Pressed image", "Pressed color", &UIButton::pressedTexture, &UIButton::pressedColor,
         [](UIButton& button, const std::string& path) { button.setPressedStateImage(path); },
         [](UIButton& button, const Ogre::ColourValue& value) { button.pressedColor = value; }},
        {"Disabled image", "Disabled color", &UIButton::disabledTexture, &UIButton::disabledColor,
         [](UIButton& button, const std::string& path) { button.setDisabledStateImage(path); },
         [](UIButton& button, const Ogre::ColourValue& value)
         {
             // Stored before setColor is called with the unchanged tint, so that call already runs
             // with the new disabled colour.
             button.disabledColor = value;
             button.setColor(button.color);
         }},
    };
    return list;
}
}

UIButtonEditor2::UIButtonEditor2()
{
    name = "UIButtonEditor";
}

std::vector<std::string> UIButtonEditor2::functionList(const std::string& objectName)
{
    std::vector<std::string> items = {NONE};
    // The node must be known to exist before getSceneNode is called, as Ogre throws for an unknown
    // name. With no scene, name, node or script runtime the list holds just "None".
    Ogre::SceneManager* scene = engine.getSceneManager();
    if (!scene || objectName.empty() || !scene->hasSceneNode(objectName) || !engine.scriptRuntime)
        return items;
    // A class Door with a method open becomes the entry "Door.open", which is also the form stored
    // in the event.
    for (const auto& [className, method] : engine.scriptRuntime->getScriptMethods(scene->getSceneNode(objectName)))
        items.push_back(className + "." + method);
    return items;
}

void UIButtonEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    UIElementEditor2::init(std::move(nodes));
    // Both emptiness checks come before getAttachedObject(0), which needs at least one attached
    // object. A first node that holds something other than a button ends the panel after the
    // element rows.
    auto* first = sceneNodes.empty() || sceneNodes.front()->numAttachedObjects() == 0
                      ? nullptr
                      : dynamic_cast<UIButton*>(sceneNodes.front()->getAttachedObject(0));
    if (!first)
        return;
    auto* group = new Property(this, "UI Button");
    group->icon = EditorIcons::load("Icons/Hierarchy/button.png");

    auto* stateGroup = new Property(this, "Button states");
    for (const State& state : states())
    {
        // A state without an image has a null texture, which shows as an empty row.
        const Ogre::TexturePtr& texture = first->*state.texture;
        stateGroup->addChild(
            addFileRow(state.imageRow, texture ? texture->getName() : std::string(), uiImageExtensions(),
                       [this, &state](const std::string& path)
                       {
                           // The load is wrapped per button, so an Ogre exception from one of them
                           // is reported and the loop goes on to the next.
                           forEachUIObject<UIButton>(sceneNodes, [&](UIButton& button)
                                                     { applyUITexture(path, [&] { state.setImage(button, path); }); });
                       }));
        auto* color = new PropColorPicker(this, state.colorRow, first->*state.color);
        color->setOnChangeCallback(
            [this, &state](Property* edited, Ogre::ColourValue value)
            {
                // A rejected colour reaches none of the buttons.
                if (!acceptFinite(edited, value))
                    return;
                forEachUIObject<UIButton>(sceneNodes, [&](UIButton& button) { state.setColor(button, value); }); });
        stateGroup->addChild(color);
    }
    auto* interactable = new PropBool(this, "Interactable", first->interactable);
    interactable->setOnChangeCallback(
        [this](Property*, bool value)
        { forEachUIObject<UIButton>(sceneNodes, [&](UIButton& button) { button.setInteractable(value); }); });
    stateGroup->addChild(interactable);
    group->addChild(stateGroup);

    auto* events = new Property(this, "Events");
    const std::pair<const char*, UIEvent UIButton::*> eventRows[] = {
        {"Pointer Down", &UIButton::pointerDownEvent},
        {"Pointer Up", &UIButton::pointerUpEvent},
    };
    for (const auto& [title, member] : eventRows)
    {
        // This reference is used only while the rows are built. The callbacks capture the member
        // pointer instead and look the event up again in each button.
        const UIEvent& event = first->*member;
        auto* eventGroup = new Property(this, title);
        auto* object = new PropString(this, "Object", CodePageHelpers::acpToUtf8(event.objectName));
        object->readOnly = true;
        object->setSupportedFormats({"::SceneNode"});
        // The member pointer comes from a structured binding, which C++17 lambdas cannot capture
        // by name alone, hence the copy under the same name.
        object->setOnDropCallback(
            [this, object, member = member](TreeNode*, TreeNode* dropped)
            {
                // The row shows the dropped row's name, but the buttons store its alias, converted
                // from UTF-8 to the engine's code page.
                object->setValue(dropped->name);
                const std::string nodeName = CodePageHelpers::utf8ToAcp(dropped->alias);
                forEachUIObject<UIButton>(sceneNodes,
                                          [&](UIButton& button) { (button.*member).objectName = nodeName; });
                // The function choices depend on the object name, so the refresh comes after the
                // buttons hold the new one.
                updateEditor();
            });
        object->setPopupMenu({"Clear"},
                             [this, object, member = member](TreeNode*, int)
                             {
                                 object->setValue(NONE);
                                 // Clearing resets the whole event, function name included,
                                 // whereas a drop replaces only the object name.
                                 forEachUIObject<UIButton>(sceneNodes,
                                                           [&](UIButton& button) { button.*member = UIEvent(); });
                                 updateEditor();
                             });
        eventGroup->addChild(object);

        // The lookup takes the stored name in the engine's code page, not the UTF-8 text shown in
        // the object row.
        auto* function = new PropComboBox(this, "Function", functionList(event.objectName));
        // A stored name that the list lacks shows "None" and stays stored until the user picks.
        function->setCurrentItem(event.functionName);
        function->setOnChangeCallback(
            [this, member = member](Property*, std::string text) {
                forEachUIObject<UIButton>(sceneNodes, [&](UIButton& button) { (button.*member).functionName = text; });
            });
        eventGroup->addChild(function);
        events->addChild(eventGroup);
    }
    group->addChild(events);
    addProperty(group);
}

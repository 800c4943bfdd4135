#pragma once

#include "Editor/Inspector/Property.h"

#include <OgreColourValue.h>
#include <OgreTexture.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace Ogre
{
class SceneNode;
}

// The single-value inspector rows. Each keeps its value, draws one ImGui widget for it in the right column and
// reports every change that the user makes to its callback, with a copy of the new value, in the frame of the
// change (a text or number field reports every keystroke that changes it). A change made by the program through
// the value or a setter reports nothing. The callback may leave the row to a rebuild, never delete it at once.

// Shared by the rows that hold one value of type T and report it to one callback.
template <class T> class PropValue : public Property
{
public:
    using ChangeCallback = std::function<void(Property*, T)>;

    PropValue(PropertyEditor* editor, const std::string& name, T value);

    void setOnChangeCallback(ChangeCallback callback) { onChangeCallback = std::move(callback); }
    // Puts `value` back to what it was before the change being reported.
    void refuseChange(const std::string& reason) override;

    T value;
    std::string widgetId;
    ChangeCallback onChangeCallback;

protected:
    // Hands a copy of the value to the callback, when one is set; `before` is what the row showed until the
    // widget changed it.
    void reportChange(const T& before);

private:
    T shownBefore{};
    bool refused = false;
};

// A check box.
class PropBool : public PropValue<bool>
{
public:
    PropBool(PropertyEditor* editor, const std::string& name, bool value);
    void update(bool opened) override;
};

// Three labelled check boxes on one line; the callback sees all three after a toggle of any one.
class PropBool3 : public Property
{
public:
    using ChangeCallback = std::function<void(Property*, bool*)>;

    // `initial` points to three bools, which are copied.
    PropBool3(PropertyEditor* editor, const std::string& name, const std::string& xText, const std::string& yText,
              const std::string& zText, const bool* initial);
    void update(bool opened) override;
    void setOnChangeCallback(ChangeCallback callback) { onChangeCallback = std::move(callback); }

    bool values[3];
    std::array<std::string, 3> widgetIds;
    std::string xText, yText, zText;
    ChangeCallback onChangeCallback;
};

// A button across the right column, or a 60 by 64 pixel image button when an image is set.
class PropButton : public Property
{
public:
    using ClickCallback = std::function<void(Property*)>;

    PropButton(PropertyEditor* editor, const std::string& name, const std::string& text);
    void update(bool opened) override;
    void setOnClickCallback(ClickCallback callback) { onClickCallback = std::move(callback); }
    void setImage(Ogre::TexturePtr texture) { image = std::move(texture); }

    std::string text;
    ClickCallback onClickCallback;
    Ogre::TexturePtr image;
    // A click reports an edit after the callback, unless the button only shows something (an asset in the Assets
    // window).
    bool clickEdits = true;
};

// Colour fields with a picker; alpha is edited too.
class PropColorPicker : public PropValue<Ogre::ColourValue>
{
public:
    PropColorPicker(PropertyEditor* editor, const std::string& name, Ogre::ColourValue value);
    void update(bool opened) override;
};

// A drop-down list of texts. A choice reports the text first, then the index.
class PropComboBox : public Property
{
public:
    using TextCallback = std::function<void(Property*, std::string)>;
    using IndexCallback = std::function<void(Property*, int)>;

    PropComboBox(PropertyEditor* editor, const std::string& name, std::vector<std::string> items);
    void update(bool opened) override;
    void setOnChangeCallback(TextCallback callback) { onChangeCallback = std::move(callback); }
    void setOnChangeIndexCallback(IndexCallback callback) { onChangeIndexCallback = std::move(callback); }
    // Selects the first item equal to the text; an absent text leaves the choice as it was.
    void setCurrentItem(const std::string& item);

    std::vector<std::string> items;
    int currentItem = 0; // an index outside `items` shows `outsidePreview`
    // What the field shows while no item is chosen: a stored value that no item names, or nothing.
    std::string outsidePreview;
    std::string widgetId;
    TextCallback onChangeCallback;
    IndexCallback onChangeIndexCallback;
};

// A number field with six decimals and no step buttons.
class PropFloat : public PropValue<float>
{
public:
    PropFloat(PropertyEditor* editor, const std::string& name, float value);
    void update(bool opened) override;
};

// A read-only field naming a scene node (its display name), or "None [GameObject]". The value changes only
// through `setValue`, normally from a drop callback that the panel installs; the row neither owns nor watches the
// node, so the panel must replace a node that goes away.
class PropGameObject : public PropValue<Ogre::SceneNode*>
{
public:
    PropGameObject(PropertyEditor* editor, const std::string& name, Ogre::SceneNode* value);
    void update(bool opened) override;
    void setValue(Ogre::SceneNode* node) { value = node; }
    // What the field shows for the current value.
    std::string displayText() const;
};

// A whole-number field with step buttons (1, and 100 with Ctrl).
class PropInt : public PropValue<int>
{
public:
    PropInt(PropertyEditor* editor, const std::string& name, int value);
    void update(bool opened) override;
};

// A text field, on one line or several; a read-only one can be selected and copied but reports nothing.
class PropString : public PropValue<std::string>
{
public:
    PropString(PropertyEditor* editor, const std::string& name, std::string value);
    void update(bool opened) override;
    void setValue(std::string text) { value = std::move(text); }

    bool readOnly = false;
    bool multiline = false;
};

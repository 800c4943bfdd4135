#include "Editor/Inspector/PropValueRows.h"

#include "Engine/OgreExtensions/GameObject.h"

#include <OgreSceneNode.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <cstdint>

template <class T>
PropValue<T>::PropValue(PropertyEditor* editor, const std::string& name, T value)
    : Property(editor, name), value(std::move(value)), widgetId(newWidgetId())
{
    treeNodeFlags = ImGuiTreeNodeFlags_AllowItemOverlap;
    fullRow = false;
}

template <class T> void PropValue<T>::reportChange(const T& before)
{
    shownBefore = before;
    refused = false;
    if (onChangeCallback)
        onChangeCallback(this, value);
    if (refused)
        value = shownBefore;
    else
        reportEdited();
}

template <class T> void PropValue<T>::refuseChange(const std::string& reason)
{
    refused = true;
    Property::refuseChange(reason);
}

template class PropValue<bool>;
template class PropValue<Ogre::ColourValue>;
template class PropValue<float>;
template class PropValue<Ogre::SceneNode*>;
template class PropValue<int>;
template class PropValue<std::string>;

namespace
{
// The look that every value row shares: two columns, no frame.
void makeValueRow(Property& row)
{
    row.treeNodeFlags = ImGuiTreeNodeFlags_AllowItemOverlap;
    row.fullRow = false;
}
}

PropBool::PropBool(PropertyEditor* editor, const std::string& name, bool value) : PropValue(editor, name, value) {}

void PropBool::update(bool opened)
{
    Property::update(opened);
    const bool before = value;
    bool changed = false;
    {
        FillColumnWidth width;
        changed = ImGui::Checkbox(widgetId.c_str(), &value);
    }
    if (changed)
        reportChange(before);
}

PropBool3::PropBool3(PropertyEditor* editor, const std::string& name, const std::string& xText,
                     const std::string& yText, const std::string& zText, const bool* initial)
    : Property(editor, name), values{initial[0], initial[1], initial[2]}, widgetIds{newWidgetId(), newWidgetId(),
                                                                                    newWidgetId()},
      xText(xText), yText(yText), zText(zText)
{
    makeValueRow(*this);
}

void PropBool3::update(bool opened)
{
    Property::update(opened);
    const std::string* texts[3] = {&xText, &yText, &zText};
    bool changed = false;
    for (int i = 0; i < 3; ++i)
    {
        if (i > 0)
            ImGui::SameLine();
        ImGui::TextUnformatted(texts[i]->c_str());
        ImGui::SameLine();
        changed |= ImGui::Checkbox(widgetIds[i].c_str(), &values[i]);
    }
    if (changed && onChangeCallback)
        onChangeCallback(this, values);
    if (changed)
        reportEdited();
}

PropButton::PropButton(PropertyEditor* editor, const std::string& name, const std::string& text)
    : Property(editor, name), text(text)
{
    makeValueRow(*this);
}

void PropButton::update(bool opened)
{
    Property::update(opened);
    bool clicked = false;
    {
        FillColumnWidth width;
        if (image)
        {
            // The engine's ImGui renderer takes a texture id as the texture's OGRE resource handle.
            ImTextureID texture = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(image->getHandle()));
            clicked = ImGui::ImageButton(texture, ImVec2(60, 64), ImVec2(0, 0), ImVec2(1, 1), -1, ImVec4(0, 0, 0, 0),
                                         ImVec4(1, 1, 1, 1));
        }
        else
            clicked = ImGui::Button(text.c_str(), ImVec2(ImGui::GetContentRegionAvail().x, 0));
    }
    if (clicked && onClickCallback)
    {
        onClickCallback(this);
        if (clickEdits)
            reportEdited();
    }
}

PropColorPicker::PropColorPicker(PropertyEditor* editor, const std::string& name, Ogre::ColourValue value)
    : PropValue(editor, name, value)
{
}

void PropColorPicker::update(bool opened)
{
    Property::update(opened);
    const Ogre::ColourValue before = value;
    bool changed = false;
    {
        FillColumnWidth width;
        changed = ImGui::ColorEdit4(widgetId.c_str(), value.ptr(), 0);
    }
    if (changed)
        reportChange(before);
}

PropComboBox::PropComboBox(PropertyEditor* editor, const std::string& name, std::vector<std::string> items)
    : Property(editor, name), items(std::move(items)), widgetId(newWidgetId())
{
    makeValueRow(*this);
}

void PropComboBox::setCurrentItem(const std::string& item)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == item)
        {
            currentItem = int(i);
            return;
        }
}

void PropComboBox::update(bool opened)
{
    Property::update(opened);
    int chosen = -1;
    {
        FillColumnWidth width;
        std::string preview =
            currentItem >= 0 && size_t(currentItem) < items.size() ? items[currentItem] : outsidePreview;
        if (ImGui::BeginCombo(widgetId.c_str(), preview.c_str(), 0))
        {
            for (size_t i = 0; i < items.size(); ++i)
            {
                const bool selected = items[i] == preview;
                if (ImGui::Selectable(items[i].c_str(), selected, 0, ImVec2(0, 0)))
                {
                    chosen = int(i);
                    currentItem = chosen;
                    preview = items[i];
                }
                if (selected)
                    ImGui::SetItemDefaultFocus();
            }
            ImGui::EndCombo();
        }
    }
    if (chosen < 0)
        return;
    // Copies: the first callback may replace the items.
    const std::string text = items[chosen];
    IndexCallback byIndex = onChangeIndexCallback;
    if (onChangeCallback)
        onChangeCallback(this, text);
    if (byIndex)
        byIndex(this, chosen);
    reportEdited();
}

PropFloat::PropFloat(PropertyEditor* editor, const std::string& name, float value) : PropValue(editor, name, value) {}

void PropFloat::update(bool opened)
{
    Property::update(opened);
    const float before = value;
    bool changed = false;
    {
        FillColumnWidth width;
        changed = ImGui::InputFloat(widgetId.c_str(), &value, 0.0f, 0.0f, "%.6f", 0);
    }
    if (changed)
        reportChange(before);
}

PropGameObject::PropGameObject(PropertyEditor* editor, const std::string& name, Ogre::SceneNode* value)
    : PropValue(editor, name, value)
{
}

std::string PropGameObject::displayText() const
{
    if (!value)
        return "None [GameObject]";
    const GameObject* object = asGameObject(value);
    return object ? object->getAlias() : value->getName();
}

void PropGameObject::update(bool opened)
{
    Property::update(opened);
    FillColumnWidth width;
    std::string text = displayText();
    ImGui::InputText(widgetId.c_str(), &text, ImGuiInputTextFlags_ReadOnly);
}

PropInt::PropInt(PropertyEditor* editor, const std::string& name, int value) : PropValue(editor, name, value) {}

void PropInt::update(bool opened)
{
    Property::update(opened);
    const int before = value;
    bool changed = false;
    {
        FillColumnWidth width;
        changed = ImGui::InputInt(widgetId.c_str(), &value, 1, 100, 0);
    }
    if (changed)
        reportChange(before);
}

PropString::PropString(PropertyEditor* editor, const std::string& name, std::string value)
    : PropValue(editor, name, std::move(value))
{
}

void PropString::update(bool opened)
{
    Property::update(opened);
    const ImGuiInputTextFlags flags = readOnly ? ImGuiInputTextFlags_ReadOnly : 0;
    const std::string before = readOnly ? std::string() : value;
    bool changed = false;
    {
        FillColumnWidth width;
        changed = multiline ? ImGui::InputTextMultiline(widgetId.c_str(), &value, ImVec2(0, 0), flags)
                            : ImGui::InputText(widgetId.c_str(), &value, flags);
    }
    if (changed && !readOnly)
        reportChange(before);
}

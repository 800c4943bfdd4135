#include "Editor/Inspector/PropVectorRows.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace
{
bool inputFloats(const char* label, float* values, int count)
{
    switch (count)
    {
    case 2:
        return ImGui::InputFloat2(label, values, "%.6f", 0);
    case 3:
        return ImGui::InputFloat3(label, values, "%.6f", 0);
    default:
        return ImGui::InputFloat4(label, values, "%.6f", 0);
    }
}
}

template <class Vector, int Size>
PropVector<Vector, Size>::PropVector(PropertyEditor* editor, const std::string& name, const Vector& value)
    : Property(editor, name), value(value), editValue(value)
{
    treeNodeFlags = ImGuiTreeNodeFlags_AllowItemOverlap;
    fullRow = false;
}

template <class Vector, int Size> void PropVector<Vector, Size>::setValue(const Vector& newValue)
{
    value = newValue;
    editValue = newValue;
    // A field being typed in would write its text back over the new value.
    if (fieldActive)
    {
        ImGui::ClearActiveID();
        fieldActive = false;
    }
}

template <class Vector, int Size> void PropVector<Vector, Size>::update(bool opened)
{
    Property::update(opened);
    const Vector before = editValue;
    bool changed = false;
    {
        FillColumnWidth width;
        // The label is empty: the row's own columns scope keeps the fields of different rows apart.
        changed = inputFloats("", editValue.ptr(), Size);
        fieldActive = ImGui::IsItemActive();
    }
    if (!changed)
        return;
    refused = false;
    if (onChangeCallback)
        onChangeCallback(this, editValue);
    if (refused)
        editValue = before;
    else
        reportEdited();
}

template <class Vector, int Size> void PropVector<Vector, Size>::refuseChange(const std::string& reason)
{
    refused = true;
    Property::refuseChange(reason);
}

template class PropVector<Ogre::Vector2, 2>;
template class PropVector<Ogre::Vector3, 3>;
template class PropVector<Ogre::Vector4, 4>;

template <class Matrix, int Size>
PropMatrix<Matrix, Size>::PropMatrix(PropertyEditor* editor, const std::string& name, const Matrix& value)
    : Property(editor, name), value(value)
{
    treeNodeFlags = ImGuiTreeNodeFlags_AllowItemOverlap;
    fullRow = false;
    for (std::string& id : widgetIds)
        id = newWidgetId();
}

template <class Matrix, int Size> void PropMatrix<Matrix, Size>::update(bool opened)
{
    Property::update(opened);
    for (int row = 0; row < Size; ++row)
    {
        bool changed = false;
        {
            FillColumnWidth width;
            changed = inputFloats(widgetIds[row].c_str(), value[row], Size);
        }
        // The callback may not delete the row, so the remaining lines still draw.
        if (changed && onChangeCallback)
            onChangeCallback(this, value);
        if (changed)
            reportEdited();
    }
}

template class PropMatrix<Ogre::Matrix3, 3>;
template class PropMatrix<Ogre::Matrix4, 4>;

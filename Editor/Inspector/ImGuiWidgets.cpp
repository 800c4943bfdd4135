/*
 * Draws extra widgets from ImGui's internals: a tree node, a spacer, an image button, a list with
 * two lines per row and a filter field for a tree view. The tree node, spacer and image button
 * follow one path: measure at the window's cursor, reserve the space with ItemSize, register with
 * ItemAdd, then (spacer aside) run ButtonBehavior and draw. They share ImGui's current context and
 * window, so they belong between a window's Begin and End. The define has to precede the first
 * ImGui header, because it switches on the ImVec2 arithmetic used here.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include "Editor/Inspector/ImGuiWidgets.h"

#include "Editor/Inspector/TreeView.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cstdarg>

namespace ImGui
{
// The id comes from strId alone, so the visible text may change between frames without the node
// losing its open state.
bool PropertyTreeNode(const char* strId, ImGuiTreeNodeFlags flags, const char* fmt, ...)
{
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems)
        return false;
    ImGuiContext& g = *GImGui;
    va_list args;
    va_start(args, fmt);
    // The label sits in the context's shared scratch buffer, so it has to be drawn before anything
    // else formats text there. Text too long for the buffer is cut off.
    const char* labelEnd = g.TempBuffer + ImFormatStringV(g.TempBuffer, IM_ARRAYSIZE(g.TempBuffer), fmt, args);
    va_end(args);
    return PropertyTreeNodeBehavior(window->GetID(strId), flags, g.TempBuffer, labelEnd);
}

// ImGui's tree-node behaviour with a narrower click area and a label moved left for unframed nodes.
bool PropertyTreeNodeBehavior(ImGuiID id, ImGuiTreeNodeFlags flags, const char* label, const char* labelEnd)
{
    // A true result without NoTreePushOnOpen means an id was pushed, and the caller owes a
    // TreePop. A false result pushes nothing.
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems)
        return false;

    ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;
    const bool displayFrame = (flags & ImGuiTreeNodeFlags_Framed) != 0;
    // An unframed node takes its vertical padding from the current line's text offset, up to the
    // frame padding, so its label lines up with framed widgets on the same line.
    const ImVec2 padding =
        (displayFrame || (flags & ImGuiTreeNodeFlags_FramePadding))
            ? style.FramePadding
            : ImVec2(style.FramePadding.x, ImMin(window->DC.CurrLineTextBaseOffset, style.FramePadding.y));

    if (!labelEnd)
        labelEnd = FindRenderedTextEnd(label);
    const ImVec2 labelSize = CalcTextSize(label, labelEnd, false);

    // The row grows with its line, but no further than a framed widget's height. With font size
    // 13, vertical frame padding 3, no padding of its own and a 13 pixel label, an empty line
    // gives 13 and a line already 30 high gives 19.
    const float frameHeight =
        ImMax(ImMin(window->DC.CurrLineSize.y, g.FontSize + style.FramePadding.y * 2), labelSize.y + padding.y * 2);
    ImRect frameBox;
    frameBox.Min.x = (flags & ImGuiTreeNodeFlags_SpanFullWidth) ? window->WorkRect.Min.x : window->DC.CursorPos.x;
    frameBox.Min.y = window->DC.CursorPos.y;
    frameBox.Max.x = window->WorkRect.Max.x;
    frameBox.Max.y = window->DC.CursorPos.y + frameHeight;
    if (displayFrame)
    {
        // A framed header reaches into the window's padding: with a padding of 8 it extends 3
        // pixels to the left and 4 to the right.
        frameBox.Min.x -= IM_FLOOR(window->WindowPadding.x * 0.5f - 1.0f);
        frameBox.Max.x += IM_FLOOR(window->WindowPadding.x * 0.5f);
    }

    // Room for the arrow before the label. With font size 13 and horizontal padding 4 it is 25
    // pixels framed and 21 unframed.
    const float textOffsetX = g.FontSize + (displayFrame ? padding.x * 3 : padding.x * 2);
    const float textOffsetY = ImMax(padding.y, window->DC.CurrLineTextBaseOffset);
    const float textWidth = g.FontSize + (labelSize.x > 0.0f ? labelSize.x + padding.x * 2 : 0.0f);
    ImVec2 textPos(window->DC.CursorPos.x + textOffsetX, window->DC.CursorPos.y + textOffsetY);
    // Moves the layout cursor on, so frameBox and textPos must be worked out before it.
    ItemSize(ImVec2(textWidth, frameHeight), padding.y);

    ImRect interactBox = frameBox;
    // The click area ends just after the label, leaving the rest of the line unresponsive. A row
    // starting at 0 with textWidth 71 and item spacing 8 reacts up to 74.
    if (!displayFrame && (flags & (ImGuiTreeNodeFlags_SpanAvailWidth | ImGuiTreeNodeFlags_SpanFullWidth)) == 0)
        interactBox.Max.x = frameBox.Min.x + textWidth + style.ItemSpacing.x - 5.0f;

    const bool isLeaf = (flags & ImGuiTreeNodeFlags_Leaf) != 0;
    bool isOpen = TreeNodeBehaviorIsOpen(id, flags);
    // Sets one bit per tree depth, which TreePop reads to bring keyboard focus back to this node
    // on a left move.
    if (isOpen && !g.NavIdIsAlive && (flags & ImGuiTreeNodeFlags_NavLeftJumpsBackHere) &&
        !(flags & ImGuiTreeNodeFlags_NoTreePushOnOpen))
        window->DC.TreeJumpToParentOnPopMask |= (1 << window->DC.TreeDepth);

    const bool itemAdded = ItemAdd(interactBox, id);
    // The item's rectangle is the narrower click area, so the full row is recorded separately as
    // its display rectangle.
    g.LastItemData.StatusFlags |= ImGuiItemStatusFlags_HasDisplayRect;
    g.LastItemData.DisplayRect = frameBox;
    // A node scrolled out of view still pushes its id when open: its children may be visible, and
    // the caller's TreePop must find a match.
    if (!itemAdded)
    {
        if (isOpen && !(flags & ImGuiTreeNodeFlags_NoTreePushOnOpen))
            TreePushOverrideID(id);
        return isOpen;
    }

    ImGuiButtonFlags buttonFlags = ImGuiTreeNodeFlags_None;
    if (flags & ImGuiTreeNodeFlags_AllowItemOverlap)
        buttonFlags |= ImGuiButtonFlags_AllowItemOverlap;
    // Holding a drag payload over a closed node opens it; a leaf has nothing to open.
    if (!isLeaf)
        buttonFlags |= ImGuiButtonFlags_PressedOnDragDropHold;

    // Ctrl and Shift work on the arrow alone: opening rows then never disturbs a selection of several.
    const float arrowHitX1 = (textPos.x - textOffsetX) - style.TouchExtraPadding.x;
    const float arrowHitX2 = (textPos.x - textOffsetX) + (g.FontSize + padding.x * 2.0f) + style.TouchExtraPadding.x;
    const bool mouseOverArrow = g.IO.MousePos.x >= arrowHitX1 && g.IO.MousePos.x < arrowHitX2;
    if (window != g.HoveredWindow || !mouseOverArrow)
        buttonFlags |= ImGuiButtonFlags_NoKeyModifiers;
    // The arrow reacts as the button goes down, the label only on release over it, which leaves
    // time for a press on the label to become a drag.
    if (mouseOverArrow)
        buttonFlags |= ImGuiButtonFlags_PressedOnClick;
    else if (flags & ImGuiTreeNodeFlags_OpenOnDoubleClick)
        buttonFlags |= ImGuiButtonFlags_PressedOnClickRelease | ImGuiButtonFlags_PressedOnDoubleClick;
    else
        buttonFlags |= ImGuiButtonFlags_PressedOnClickRelease;

    const bool selected = (flags & ImGuiTreeNodeFlags_Selected) != 0;
    bool hovered, held;
    const bool pressed = ButtonBehavior(interactBox, id, &hovered, &held, buttonFlags);
    if (!isLeaf)
    {
        bool toggled = false;
        // A press caused by a hovering drag payload is kept apart from a real one: it can open a
        // closed node but never closes an open one.
        if (pressed && g.DragDropHoldJustPressedId != id)
        {
            // With neither OpenOn flag a press anywhere in the click area toggles; with one, the
            // label merely counts as pressed, though keyboard or gamepad activation still toggles.
            if ((flags & (ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_OpenOnDoubleClick)) == 0 ||
                g.NavActivateId == id)
                toggled = true;
            if (flags & ImGuiTreeNodeFlags_OpenOnArrow)
                toggled |= mouseOverArrow && !g.NavDisableMouseHover;
            if ((flags & ImGuiTreeNodeFlags_OpenOnDoubleClick) && g.IO.MouseDoubleClicked[0])
                toggled = true;
        }
        else if (pressed && g.DragDropHoldJustPressedId == id && !isOpen)
            toggled = true;
        // Left closes an open node and right opens a closed one. Cancelling the move request keeps
        // the focus here instead of also moving on.
        if (g.NavId == id && g.NavMoveDir == ImGuiDir_Left && isOpen)
        {
            toggled = true;
            NavMoveRequestCancel();
        }
        if (g.NavId == id && g.NavMoveDir == ImGuiDir_Right && !isOpen)
        {
            toggled = true;
            NavMoveRequestCancel();
        }
        if (toggled)
        {
            isOpen = !isOpen;
            // The window's storage carries the state to the next frame, where
            // TreeNodeBehaviorIsOpen reads it. The local isOpen changes too, so the children
            // follow in this same frame.
            window->DC.StateStorage->SetInt(id, isOpen);
            g.LastItemData.StatusFlags |= ImGuiItemStatusFlags_ToggledOpen;
        }
    }
    if (flags & ImGuiTreeNodeFlags_AllowItemOverlap)
        SetItemAllowOverlap();

    const ImU32 textColor = GetColorU32(ImGuiCol_Text);
    const ImU32 headerColor = GetColorU32((held && hovered) ? ImGuiCol_HeaderActive
                                          : hovered         ? ImGuiCol_HeaderHovered
                                                            : ImGuiCol_Header);
    if (displayFrame)
    {
        RenderFrame(frameBox.Min, frameBox.Max, headerColor, true, style.FrameRounding);
        RenderNavHighlight(frameBox, id, ImGuiNavHighlightFlags_TypeThin);
        if (flags & ImGuiTreeNodeFlags_Bullet)
            RenderBullet(window->DrawList, ImVec2(textPos.x - textOffsetX * 0.60f, textPos.y + g.FontSize * 0.5f),
                         textColor);
        else if (!isLeaf)
            RenderArrow(window->DrawList, ImVec2(textPos.x - textOffsetX + padding.x, textPos.y), textColor,
                        isOpen ? ImGuiDir_Down : ImGuiDir_Right, 1.0f);
        else
            textPos.x -= textOffsetX;
        // Clips the label earlier to leave room for a button at the right end: 17 pixels with font
        // size 13 and padding 4.
        if (flags & ImGuiTreeNodeFlags_ClipLabelForTrailingButton)
            frameBox.Max.x -= g.FontSize + style.FramePadding.x;
        RenderTextClipped(textPos, frameBox.Max, label, labelEnd, &labelSize);
    }
    else
    {
        if (hovered || selected)
        {
            RenderFrame(frameBox.Min, frameBox.Max, headerColor, false);
            RenderNavHighlight(frameBox, id, ImGuiNavHighlightFlags_TypeThin);
        }
        if (flags & ImGuiTreeNodeFlags_Bullet)
            RenderBullet(window->DrawList, ImVec2(textPos.x - textOffsetX * 0.5f, textPos.y + g.FontSize * 0.5f),
                         textColor);
        else if (!isLeaf)
            RenderArrow(window->DrawList, ImVec2(textPos.x - textOffsetX + padding.x, textPos.y + g.FontSize * 0.15f),
                        textColor, isOpen ? ImGuiDir_Down : ImGuiDir_Right, 0.70f);
        // With a text offset of 21 and item spacing 8, the label starts 13 pixels from the row's
        // left edge.
        RenderText(ImVec2(textPos.x - style.ItemSpacing.x, textPos.y), label, labelEnd, false);
    }

    if (isOpen && !(flags & ImGuiTreeNodeFlags_NoTreePushOnOpen))
        TreePushOverrideID(id);
    return isOpen;
}

// Reserves space under an id of its own without reacting to input, so the result is false in every
// case. A zero size stays zero on that axis; a negative one is measured back from the content
// region's far edge.
bool ItemSpacer(const char* strId, const ImVec2& size)
{
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems)
        return false;
    const ImGuiID id = window->GetID(strId);
    const ImVec2 resolved = CalcItemSize(size, 0.0f, 0.0f);
    const ImRect box(window->DC.CursorPos, window->DC.CursorPos + resolved);
    ItemSize(resolved);
    ItemAdd(box, id);
    return false;
}

bool ImageButtonWithID(ImTextureID texture, const ImVec2& size, int id, const ImVec2& uv0, const ImVec2& uv1,
                       int framePadding, const ImVec4& backgroundColor, const ImVec4& tintColor)
{
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = g.CurrentWindow;
    if (window->SkipItems)
        return false;
    // The id is built from the number, not the texture, so swapping the image keeps the button's
    // identity. Buttons in the same id scope need different numbers.
    PushID(id);
    const ImGuiID itemId = window->GetID("#image");
    PopID();

    // A negative framePadding selects the style's padding. The padding is added around the image:
    // a 15 by 15 image with padding 4 becomes a 23 by 23 button.
    const ImVec2 padding = framePadding >= 0 ? ImVec2(float(framePadding), float(framePadding)) : g.Style.FramePadding;
    const ImRect box(window->DC.CursorPos, window->DC.CursorPos + size + padding * 2);
    ItemSize(box);
    if (!ItemAdd(box, itemId))
        return false;
    bool hovered, held;
    const bool pressed = ButtonBehavior(box, itemId, &hovered, &held);
    const ImU32 color = GetColorU32((held && hovered) ? ImGuiCol_ButtonActive
                                    : hovered         ? ImGuiCol_ButtonHovered
                                                      : ImGuiCol_Button);
    RenderNavHighlight(box, itemId);
    // Rounding is limited to the smaller padding, so the rounded corners stay clear of the image.
    RenderFrame(box.Min, box.Max, color, true, ImClamp(ImMin(padding.x, padding.y), 0.0f, g.Style.FrameRounding));
    if (backgroundColor.w > 0.0f)
        window->DrawList->AddRectFilled(box.Min + padding, box.Max - padding, GetColorU32(backgroundColor));
    window->DrawList->AddImage(texture, box.Min + padding, box.Max - padding, uv0, uv1, GetColorU32(tintColor));
    return pressed;
}

// Returns true whenever a row is clicked, even the one already selected. currentItem may be null:
// then no row shows as selected, but clicks are still reported.
bool TwoLineListBox(const char* label, int* currentItem, std::vector<std::pair<std::string, std::string>> items,
                    int heightInItems)
{
    if (!ListBoxHeader(label, int(items.size()), heightInItems))
        return false;
    const ImVec4 textColor = GetStyle().Colors[ImGuiCol_Text];
    bool changed = false;
    for (int i = 0; i < int(items.size()); ++i)
    {
        const bool selected = currentItem && *currentItem == i;
        PushID(i);
        // Rows are placed by hand at a pitch of 48 pixels: row 2 starts at 96, with its text lines
        // at 101 and 121. The selectable is shorter by the item spacing, which leaves a gap
        // between rows.
        SetCursorPos(ImVec2(0, float(i) * 48));
        if (Selectable("", selected, 0, ImVec2(0, 48 - GetStyle().ItemSpacing.y)))
        {
            if (currentItem)
                *currentItem = i;
            changed = true;
        }
        PopID();
        PushID(i);
        SetCursorPos(ImVec2(10, float(i) * 48 + 5));
        // Going through "%s" keeps percent signs in an item's text from being read as format
        // codes.
        TextColored(ImVec4(textColor.x, textColor.y, textColor.z, 0.85f), "%s", items[i].first.c_str());
        PopID();
        PushID(i);
        SetCursorPos(ImVec2(10, float(i) * 48 + 25));
        TextColored(ImVec4(textColor.x, textColor.y, textColor.z, 0.6f), "%s", items[i].second.c_str());
        if (selected)
            SetItemDefaultFocus();
        PopID();
    }
    EndListBox();
    // Set after EndListBox, when the list as a whole is the last item, so that IsItemEdited
    // answers for the list rather than for a row.
    if (changed)
        GImGui->LastItemData.StatusFlags |= ImGuiItemStatusFlags_Edited;
    return changed;
}
}

void ImGui::TreeFilterBox(const char* id, TreeView& tree, ImTextureID clearIcon)
{
    // The field edits a copy, so the tree gets new text only through setFilter, and only in frames
    // where the text changed.
    std::string filter = tree.filter;
    // Taken before the input field moves the cursor; the hint needs this corner to be drawn on top
    // of the field.
    const ImVec2 inputMin = ImGui::GetCursorScreenPos();
    if (ImGui::InputText(id, &filter))
        tree.setFilter(filter);
    if (!tree.filter.empty())
    {
        ImGui::SameLine();
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() - 5);
        if (ImGui::ImageButtonWithID(clearIcon, ImVec2(15, 15), 2))
            tree.setFilter("");
    }
    else
    {
        ImGui::SameLine();
        // Goes back over the empty field, 5 pixels in from its left edge and down by the frame
        // padding, level with where typed text appears.
        ImGui::SetCursorScreenPos(ImVec2(inputMin.x + 5, inputMin.y + ImGui::GetStyle().FramePadding.y));
        ImGui::TextColored(ImVec4(1, 1, 1, 0.5f), "Search...");
    }
}

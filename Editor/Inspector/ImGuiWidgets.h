#pragma once

#include <imgui.h>

#include <string>
#include <utility>
#include <vector>

class TreeView;

// The editor's own small widgets, beside ImGui's, built on its internal API.
namespace ImGui
{
// Like `TreeNodeEx`, but an unframed node stops taking clicks just past its text (one spacing short by 5 px, where
// ImGui reaches two spacings further) and its label sits one spacing further left, so that a field right after a
// short label is clickable. Arbitrary text goes through a plain "%s".
bool PropertyTreeNode(const char* strId, ImGuiTreeNodeFlags flags, const char* fmt, ...) IM_FMTARGS(3);
bool PropertyTreeNodeBehavior(ImGuiID id, ImGuiTreeNodeFlags flags, const char* label, const char* labelEnd);
// An invisible item of `size` (pixels; negative: up to the region's edge less that much) under an id: hover and
// drop-target tests on the last item see it, clicks do nothing. Always false.
bool ItemSpacer(const char* strId, const ImVec2& size);
// `ImageButton` whose id comes from `id`, not from the texture: one texture may show on several buttons.
bool ImageButtonWithID(ImTextureID texture, const ImVec2& size, int id, const ImVec2& uv0 = ImVec2(0, 0),
                       const ImVec2& uv1 = ImVec2(1, 1), int framePadding = -1,
                       const ImVec4& backgroundColor = ImVec4(0, 0, 0, 0),
                       const ImVec4& tintColor = ImVec4(1, 1, 1, 1));
// A list box of 48-pixel entries, each a title over a dimmer second line. True on the frame an entry is picked.
bool TwoLineListBox(const char* label, int* currentItem, std::vector<std::pair<std::string, std::string>> items,
                    int heightInItems = -1);
// A tree's filter box: the text input `id` bound to the tree's filter; while it holds text a 15-pixel clear
// button follows it, while it is empty "Search..." shows inside it at half opacity. `clearIcon` is an ImGui
// texture id.
void TreeFilterBox(const char* id, TreeView& tree, ImTextureID clearIcon);
}

/*
 * Plays one whole use of the ragdoll dialog in a running editor: opened from the menu, filled by
 * dragging rows onto its slots, then confirmed with Create. Widgets are located by moving the real
 * pointer and reading which item ImGui reports as hovered, so each move needs a turn of the editor
 * before the answer counts. The positions found in the first sweep are reused for the drags, which
 * relies on the window staying where it is. The builder behind the window is checked after each
 * drop, and the bones' rigid bodies are weighed at the end.
 */
#include "Editor/SceneTools/SceneFixtures.h"
#include "Support/Editor/EditorSession.h"
#include "Support/Editor/MenuDriver.h"
#include "Support/Editor/RowDragSource.h"

#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/RagdollWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <memory>

namespace
{
// A row outside any tree, as a drag carries it: its alias is what a slot takes.
std::unique_ptr<TreeNode> rowNamed(const std::string& alias)
{
    auto row = std::make_unique<TreeNode>(nullptr);
    row->name = alias;
    row->alias = alias;
    return row;
}

// Where each item of the window lies: the pointer goes down the window's middle and notes the item ImGui reports
// under it.
std::map<ImGuiID, std::pair<int, int>> findItems(EditorSession& editor, ImGuiWindow* window, float atX)
{
    std::map<ImGuiID, std::pair<int, int>> found;
    // Samples lie 5 pixels apart, so an item lower than that can slip between two of them.
    for (float y = window->Pos.y + 2.0f; y < window->Pos.y + window->Size.y; y += 5.0f)
    {
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), int(atX), int(y));
        // ImGui works out the hovered item while it draws a frame, so the new pointer position
        // shows in HoveredId only after a turn.
        editor.turns(1);
        const ImGuiID hovered = ImGui::GetCurrentContext()->HoveredId;
        // An id of 0 means nothing is hovered. Only the first sample on an item is kept, moved 2
        // pixels further in: with the window at y = 100, an item met at 102 is noted at 104.
        if (hovered && !found.count(hovered))
            found[hovered] = {int(atX), int(y) + 2};
    }
    return found;
}

}

TEST(RagdollWindow, bonesDraggedFromTheHierarchyFillTheSlotsAndCreateBuildsTheRagdoll)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    // The nodes come back in slot order, so bones[slot] is the bone meant for that slot throughout
    // the test.
    const std::vector<Ogre::SceneNode*> bones = makeSkeleton(engine.sceneManager);
    std::string missing;
    ASSERT_TRUE(clickMenu(editor, {"Create Object", "Physics", "Ragdoll"}, &missing)) << missing;
    editor.turns(2);
    ASSERT_TRUE(ragdollWindow->isOpen);
    // ImGui knows a window by name only once it has been drawn, hence the turns before this.
    ImGuiWindow* window = ImGui::FindWindowByName("Create Ragdoll");
    ASSERT_NE(nullptr, window);
    // Centred on the editor's window, at its fixed size.
    const ImVec2 size = editor.window->getWindowSize();
    EXPECT_NEAR(size.x * 0.5f, window->Pos.x + window->Size.x * 0.5f, 1.0f);
    EXPECT_NEAR(size.y * 0.5f, window->Pos.y + window->Size.y * 0.5f, 1.0f);
    EXPECT_EQ(300.0f, window->Size.x);
    EXPECT_EQ(430.0f, window->Size.y);
    // With eleven slots empty the message still names a single one, the Pelvis.
    EXPECT_EQ("Pelvis has not been assigned yet.\n", ragdollWindow->validate());
    editor.saveWindow(screenshotFolder() + "SceneTools-RagdollWindow-Empty.png");

    // The slots' inputs, and no Create while a slot is empty.
    const std::map<ImGuiID, std::pair<int, int>> items = findItems(editor, window, window->Pos.x + 200.0f);
    // Slots count from 0 but their input labels from 1: slot 0 is "##1" and slot 10 is "##11". The
    // assertion also guards the items.at() calls below, which throw on an id that was not found.
    for (int slot = 0; slot < RagdollBuilder::SlotCount; ++slot)
        ASSERT_TRUE(items.count(window->GetID(("##" + std::to_string(slot + 1)).c_str())))
            << RagdollBuilder::slotLabel(slot);
    const std::map<ImGuiID, std::pair<int, int>> buttons = findItems(editor, window, window->Pos.x + 150.0f);
    EXPECT_FALSE(buttons.count(window->GetID("Create")));

    RowDragSource source(40.0f, size.y - 200.0f);
    std::unique_ptr<TreeNode> held;
    for (int slot = 0; slot < RagdollBuilder::SlotCount; ++slot)
    {
        SCOPED_TRACE(RagdollBuilder::slotLabel(slot));
        // The assignment destroys the previous row while source.row still points to it, so the
        // pointer must be renewed before the editor takes another turn.
        held = rowNamed(bones[size_t(slot)]->getName());
        source.row = held.get();
        const auto at = items.at(window->GetID(("##" + std::to_string(slot + 1)).c_str()));
        dragRowTo(editor, source, at.first, at.second);
        EXPECT_EQ(bones[size_t(slot)], ragdollWindow->builder.slotNode(slot));
    }
    // A row that names no node (an asset's) leaves the slot as it was.
    held = rowNamed("Textures");
    source.row = held.get();
    // This slot already holds the Head bone, so a drop that wrongly cleared or replaced it would
    // show.
    const auto headSlot = items.at(window->GetID("##11"));
    dragRowTo(editor, source, headSlot.first, headSlot.second);
    EXPECT_EQ(bones[RagdollBuilder::Head], ragdollWindow->builder.slotNode(RagdollBuilder::Head));
    // held is declared after source and is destroyed first; clearing the pointer keeps source from
    // outliving the row it refers to.
    source.row = nullptr;
    EXPECT_EQ("", ragdollWindow->validate());
    editor.turns(2);
    editor.saveWindow(screenshotFolder() + "SceneTools-RagdollWindow-Filled.png");

    // Create stands after Cancel once every slot is filled; it builds and closes the window.
    SDL_WarpMouseInWindow(editor.window->getSdlWindow(), 0, 0);
    editor.turns(1);
    int createX = 0, createY = 0;
    const ImGuiID createId = window->GetID("Create");
    // Create is looked for only in the bottom 40 pixels, on a grid of 8 by 5. The break leaves
    // just the inner loop; the outer one ends because createX is no longer 0, which doubles as the
    // "not found" mark.
    for (float x = window->Pos.x + 10.0f; x < window->Pos.x + window->Size.x && !createX; x += 8.0f)
        for (float y = window->Pos.y + window->Size.y - 40.0f; y < window->Pos.y + window->Size.y; y += 5.0f)
        {
            SDL_WarpMouseInWindow(editor.window->getSdlWindow(), int(x), int(y));
            editor.turns(1);
            if (ImGui::GetCurrentContext()->HoveredId == createId)
            {
                createX = int(x);
                createY = int(y);
                break;
            }
        }
    ASSERT_NE(0, createX) << "no Create button";
    editor.press(SDL_BUTTON_LEFT, createX, createY);
    editor.release(SDL_BUTTON_LEFT, createX, createY);
    editor.turns(1);
    EXPECT_FALSE(ragdollWindow->isOpen);
    // A bone without a rigid body adds nothing, so the sum tests how the mass is shared out over
    // the bones that got one; the tolerance absorbs float rounding.
    float total = 0.0f;
    for (Ogre::SceneNode* bone : bones)
        if (auto* body = static_cast<RigidBody*>(asGameObject(bone)->getComponent(RigidBody::COMPONENT_TYPE)))
            total += body->getMass();
    EXPECT_NEAR(70.0f, total, 1e-3f);
    // The slots keep their nodes for the next opening.
    EXPECT_EQ(bones[RagdollBuilder::Pelvis], ragdollWindow->builder.slotNode(RagdollBuilder::Pelvis));
}

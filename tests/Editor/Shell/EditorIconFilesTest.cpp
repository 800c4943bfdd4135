/*
 * Starts a whole editor session, queues three toasts, opens the about window and lets the editor
 * run three turns. It then compares the textures in each window's ImGui draw list with the handle
 * Ogre gives the expected image file, so a missing icon and a wrong one both fail.
 */
#include "Support/Editor/EditorSession.h"

#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/ToastNotifications.h"

#include <OgreTextureManager.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>

namespace
{
// The textures, other than the font atlas, that the window's draw list used this frame.
std::vector<ImTextureID> imagesOf(const char* title)
{
    std::vector<ImTextureID> images;
    ImGuiWindow* window = ImGui::FindWindowByName(title);
    // ImGui keeps a closed window and its old draw list, so a window that was not active counts as
    // having no images.
    if (!window || !window->WasActive)
        return images;
    const ImTextureID font = ImGui::GetIO().Fonts->TexID;
    for (const ImDrawCmd& command : window->DrawList->CmdBuffer)
        if (command.ElemCount > 0 && command.TextureId != font)
            images.push_back(command.TextureId);
    return images;
}

ImTextureID textureOf(const std::string& file)
{
    Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().getByName(file, "Editor");
    // The comparison relies on the editor using Ogre handles as ImGui texture IDs; null means that
    // no such texture exists.
    return texture ? reinterpret_cast<ImTextureID>(uintptr_t(texture->getHandle())) : nullptr;
}
}

TEST(EditorIconFiles, eachToastAndTheAboutWindowDrawTheirImage)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start()) << (editor.messageBoxes.empty() ? "" : editor.messageBoxes.front());
    const struct
    {
        int icon;
        const char* file;
    } toasts[] = {{ToastNotifications::CompileIcon, "Icons/Toolbar/compile.png"},
                  {ToastNotifications::ImageIcon, "Icons/Assets/texture.png"},
                  {ToastNotifications::SaveIcon, "Icons/Toolbar/save.png"}};
    for (const auto& toast : toasts)
        ToastNotifications::addToast(toast.file, toast.icon);
    editor.window->aboutWindow.show();
    editor.turns(3);

    // The newest toast is in slot 1.
    for (int slot = 1; slot <= 3; ++slot)
    {
        // Slot 1 maps to toasts[2], the save toast, and slot 3 to toasts[0], the compile toast.
        const char* file = toasts[3 - slot].file;
        SCOPED_TRACE(file);
        ASSERT_NE(nullptr, textureOf(file));
        const std::string window = "##toastMsg_" + std::to_string(slot);
        EXPECT_EQ(std::vector<ImTextureID>{textureOf(file)}, imagesOf(window.c_str()));
    }
    ASSERT_NE(nullptr, textureOf("Logo.png"));
    EXPECT_EQ(std::vector<ImTextureID>{textureOf("Logo.png")}, imagesOf("About Orvik Engine"));
    editor.saveWindow(screenshotFolder() + "EditorIconFiles.png");
}

#include "Editor/Shell/ToastNotifications.h"

#include "Editor/Shell/Redraw.h"

#include <OgreException.h>
#include <OgreTextureManager.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace
{
const char* const headText = "##dummy";
// The frame after the editor waited for input may span seconds, which would take a fresh toast away unseen.
const float LONGEST_FRAME_SECONDS = 0.25f;
const char* const iconFiles[] = {"Icons/Toolbar/save.png", "Icons/Assets/texture.png", "Icons/Toolbar/compile.png"};

struct State
{
    std::vector<Toast> toasts;
    // OGRE resource handles of the icons (the editor's ImGui texture ids); 0 where the file could not be loaded.
    Ogre::ResourceHandle icons[3] = {0, 0, 0};
};

State& state()
{
    static State instance;
    return instance;
}

Ogre::ResourceHandle loadIcon(const char* file)
{
    Ogre::TextureManager* textures = Ogre::TextureManager::getSingletonPtr();
    if (!textures)
        return 0;
    try
    {
        return textures->load(file, "Editor", Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f)->getHandle();
    }
    catch (const Ogre::Exception&)
    {
        // A missing icon leaves its toasts with text only; OGRE's log names the file.
        return 0;
    }
}
}

void ToastNotifications::init()
{
    State& s = state();
    s.toasts.clear();
    Toast head;
    head.text = headText;
    head.time = 1.0f;
    s.toasts.push_back(std::move(head));
    for (int i = 0; i < 3; ++i)
        s.icons[i] = loadIcon(iconFiles[i]);
}

void ToastNotifications::addToast(std::string text, int icon)
{
    State& s = state();
    if (s.toasts.empty())
        return;
    Toast toast;
    toast.text = std::move(text);
    toast.icon = icon;
    s.toasts.insert(s.toasts.begin() + 1, std::move(toast));
    Redraw::request();
}

void ToastNotifications::update(float frameSeconds, float left, float bottom)
{
    State& s = state();
    if (s.toasts.empty())
        return;
    std::vector<bool> expired(s.toasts.size(), false);
    for (size_t i = 0; i < s.toasts.size(); ++i)
    {
        Toast& toast = s.toasts[i];
        const float offset = SlotHeight * float(i);
        if (toast.time <= 0.0f)
        {
            expired[i] = true;
            continue;
        }
        // The head only holds slot 0, where a toast would hang below the corner.
        if (toast.text == headText)
            continue;
        // The first frame after the editor waited for events spans the wait, which a toast never showed through.
        toast.time -= 2.0f * std::min(frameSeconds, LONGEST_FRAME_SECONDS);

        ImGui::SetNextWindowSize(ImVec2(0, 0));
        ImGui::SetNextWindowPos(ImVec2(left + Inset, bottom - offset));
        const bool fading = toast.time < 5.0f;
        if (fading)
            ImGui::PushStyleVar(ImGuiStyleVar_Alpha, toast.time * 0.2f);
        const std::string name = "##toastMsg_" + std::to_string(i);
        // Sized to fit anew every frame, a toast would mark ImGui's settings changed every frame; it has none to keep.
        // A toast never takes the focus: a window appearing with the focus would take the keyboard from a field,
        // and ImGui asserts when it places a focus-taking window behind a modal that opens in the same frame.
        if (ImGui::Begin(name.c_str(), &toast.open,
                         ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoFocusOnAppearing))
        {
            const int icon = toast.icon;
            if (icon >= 1 && icon <= 3 && s.icons[icon - 1])
            {
                ImGui::Image(reinterpret_cast<ImTextureID>(uintptr_t(s.icons[icon - 1])), ImVec2(16, 16));
                ImGui::SameLine();
            }
            ImGui::TextUnformatted(toast.text.c_str(), toast.text.c_str() + toast.text.size());
        }
        ImGui::End();
        if (fading)
            ImGui::PopStyleVar();
    }
    std::vector<Toast> kept;
    for (size_t i = 0; i < s.toasts.size(); ++i)
        if (!expired[i])
            kept.push_back(std::move(s.toasts[i]));
    s.toasts = std::move(kept);
    // A toast fades until it is gone; the head alone shows nothing.
    if (s.toasts.size() > 1)
        Redraw::request(1);
}

const std::vector<Toast>& ToastNotifications::getToasts()
{
    return state().toasts;
}

void ToastNotifications::shutdown()
{
    state().toasts.clear();
    for (Ogre::ResourceHandle& icon : state().icons)
        icon = 0;
}

#include "Engine/Scripting/Api/API_GUI.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/GUI/ImguiManager.h"
#include "Engine/Scripting/Api/API_Texture2D.h"
#include "Engine/Scripting/Api/ResourceLinks.h"
#include "Engine/Scripting/ManagedCalls.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"
#include "Engine/GUI/UIManager.h"

#include <OgreFontManager.h>
#include <OgreTexture.h>
#include <imgui.h>
#include <mono/metadata/object.h>

#include <algorithm>

namespace
{
// What the scripts of the running pass began and pushed, in order. ImGui checks at every End that the fonts
// pushed since its Begin are popped, so windows and fonts are closed strictly in reverse.
bool passRunning = false;
enum class Scope
{
    Window,
    Font
};
std::vector<Scope> scopes;

void closeTop()
{
    if (scopes.back() == Scope::Window)
        ImGui::End();
    else
        ImGui::PopFont();
    scopes.pop_back();
}

// Widgets drawn with an empty label in the running pass: each gets an identifier of its own, as ImGui has none for an
// empty label at the root of a window (it asserts).
int unlabelledWidgets = 0;

// ImGui 1.86's public window flags: bits 0 to 16 and 18 to 20. The others (child window, tooltip, popup, modal,
// menu) are its own, and Begin asserts on the states they promise.
const int maximumFontSize = 512; // pixels

const int publicWindowFlags = ((1 << 21) - 1) & ~(1 << 17);

// A position or size that is not finite would reach ImGui's layout as NaN.
bool refuseVector(const char* callName, const API::Vector2* v)
{
    return v && API::refuseNonFinite(callName, API::Vector3{v->x, v->y, 0.0f});
}

ImVec2 toImVec(const API::Vector2* v)
{
    return v ? ImVec2(v->x, v->y) : ImVec2(0, 0);
}

ImVec4 toImColor(const API::Color* c)
{
    return c ? ImVec4(c->r, c->g, c->b, c->a) : ImVec4(1, 1, 1, 1);
}

// ImGui's text as it arrives: UTF-8, never converted to the engine's code page.
std::string utf8(MonoString* text)
{
    return text ? ManagedCalls::toUtf8(text) : std::string();
}
}

std::vector<InternalCall> API_GUI::calls()
{
    return {
        {"INTERNAL_add_font", &INTERNAL_add_font},
        {"INTERNAL_set_font", &INTERNAL_set_font},
        {"INTERNAL_unset_font", &INTERNAL_unset_font},
        {"INTERNAL_gui_begin_window", &INTERNAL_gui_begin_window},
        {"INTERNAL_gui_end_window", &INTERNAL_gui_end_window},
        {"INTERNAL_gui_button", &INTERNAL_gui_button},
        {"INTERNAL_gui_image", &INTERNAL_gui_image},
        {"INTERNAL_gui_label", &INTERNAL_gui_label},
    };
}

bool API_GUI::drawing()
{
    return passRunning;
}

void API_GUI::runScriptPass(const std::function<void()>& sendOnGui)
{
    if (passRunning || !ImGui::GetCurrentContext())
        return;
    const Ogre::Vector2 screen = UIManager::getScreenSize();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(screen.x, screen.y));
    ImGui::Begin("##ScriptGUI", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoMove);
    passRunning = true;
    scopes.clear();
    unlabelledWidgets = 0;
    sendOnGui();
    while (!scopes.empty())
        closeTop();
    passRunning = false;
    ImGui::End();
}

MonoObject* API_GUI::INTERNAL_add_font(MonoString* path, int size)
{
    return API::guarded<MonoObject*>("GUI::INTERNAL_add_font", nullptr, [&]() -> MonoObject* {
        // The font atlas is the editor's as well: only the running game may grow it.
        if (engine.runMode != Engine::RuntimeMode || !engine.scriptRuntime)
            return nullptr;
        // ImGui asserts on a font of no size, and a huge one overflows its atlas.
        if (size < 1 || size > maximumFontSize)
        {
            API::reportError("GUI::INTERNAL_add_font", "the font size " + std::to_string(size) +
                                                           " is not in 1 to " + std::to_string(maximumFontSize) +
                                                           " pixels; no font is added");
            return nullptr;
        }
        const std::string name = API::confinedAssetName("GUI::INTERNAL_add_font", API::toEngineText(path));
        if (name.empty() || !FileSystemHelpers::fileExists(engine.assetsPath + name))
            return nullptr;
        MonoObject* font = API::newObject(engine.scriptRuntime->fontClass, false);
        if (!font)
            return nullptr;
        if (!Ogre::ImguiManager::getSingletonPtr())
            Ogre::ImguiManager::createSingleton();
        // ImGui locks the atlas for the frame it builds; the new glyphs are ready for the next one.
        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        const bool locked = atlas->Locked;
        atlas->Locked = false;
        ImFont* imFont = nullptr;
        try
        {
            imFont = Ogre::ImguiManager::getSingleton().addFont(name, "Assets", size);
        }
        catch (...)
        {
            atlas->Locked = locked;
            throw;
        }
        atlas->Locked = locked;
        Ogre::FontPtr ogreFont = Ogre::FontManager::getSingleton().getByName(name, "Assets");
        API::setObjectNamed(font, "_file_path", reinterpret_cast<MonoObject*>(path));
        API::setAddressNamed(font, "_nativeFntPtr", reinterpret_cast<const void*>(ResourceLinks::linkOf(ogreFont)));
        API::setAddressNamed(font, "_fntPtr", imFont);
        return font;
    });
}

void API_GUI::INTERNAL_set_font(MonoObject* font)
{
    if (!passRunning || !font)
        return;
    // A font that was never added pushes the default font, which ImGui takes for a null font.
    ImGui::PushFont(static_cast<ImFont*>(API::addressNamed(font, "_fntPtr")));
    scopes.push_back(Scope::Font);
}

void API_GUI::INTERNAL_unset_font()
{
    // Only a font the scripts pushed inside the current window: the ones below belong to whoever opened the frame,
    // and ImGui refuses a pop across a window's Begin.
    if (!passRunning || scopes.empty() || scopes.back() != Scope::Font)
        return;
    closeTop();
}

MonoBoolean API_GUI::INTERNAL_gui_begin_window(MonoString* name, API::Vector2* position, API::Vector2* size,
                                               float backgroundAlpha, MonoBoolean open, int flags)
{
    if (!passRunning)
        return 0;
    static const char* const callName = "GUI::INTERNAL_gui_begin_window";
    const std::string title = utf8(name);
    if (title.empty())
        return 0; // ImGui has no window without an identifier
    if (refuseVector(callName, position) || refuseVector(callName, size) ||
        API::refuseNonFinite(callName, "background alpha", backgroundAlpha))
        return 0;
    ImGui::SetNextWindowPos(toImVec(position), ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(toImVec(size), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(backgroundAlpha);
    // The open state goes in by value: a click on the close button is not reported back.
    bool shown = open != 0;
    const bool visible = ImGui::Begin(title.c_str(), &shown, ImGuiWindowFlags(flags & publicWindowFlags));
    scopes.push_back(Scope::Window);
    return visible ? 1 : 0;
}

void API_GUI::INTERNAL_gui_end_window()
{
    // An End without its Begin would close the pass's own window; fonts left pushed in the window go first.
    if (!passRunning || std::find(scopes.begin(), scopes.end(), Scope::Window) == scopes.end())
        return;
    while (scopes.back() == Scope::Font)
        closeTop();
    closeTop();
}

MonoBoolean API_GUI::INTERNAL_gui_button(MonoString* text, API::Vector2* position, API::Vector2* size)
{
    static const char* const callName = "GUI::INTERNAL_gui_button";
    if (!passRunning || refuseVector(callName, position) || refuseVector(callName, size))
        return 0;
    std::string label = utf8(text);
    if (label.empty())
        label = "##unlabelled" + std::to_string(unlabelledWidgets++);
    ImGui::SetCursorPos(toImVec(position));
    return ImGui::Button(label.c_str(), toImVec(size)) ? 1 : 0;
}

void API_GUI::INTERNAL_gui_image(MonoObject* texture, API::Vector2* position, API::Vector2* size, API::Color* tint)
{
    static const char* const callName = "GUI::INTERNAL_gui_image";
    if (!passRunning || refuseVector(callName, position) || refuseVector(callName, size))
        return;
    Ogre::Texture* native = API_Texture2D::textureOf(texture);
    if (!native)
        return;
    ImGui::SetCursorPos(toImVec(position));
    ImGui::Image(reinterpret_cast<ImTextureID>(uintptr_t(native->getHandle())), toImVec(size), ImVec2(0, 0),
                 ImVec2(1, 1), toImColor(tint), ImVec4(0, 0, 0, 0));
}

void API_GUI::INTERNAL_gui_label(MonoString* text, API::Vector2* position, API::Color* colour)
{
    if (!passRunning || refuseVector("GUI::INTERNAL_gui_label", position))
        return;
    const std::string label = utf8(text);
    ImGui::SetCursorPos(toImVec(position));
    ImGui::PushStyleColor(ImGuiCol_Text, toImColor(colour));
    ImGui::TextUnformatted(label.c_str(), label.c_str() + label.size());
    ImGui::PopStyleColor();
}

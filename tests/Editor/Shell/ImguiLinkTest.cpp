// The editor, the engine and the small libraries are shared libraries, and OGRE's overlay library carries an ImGui
// of its own. Every ImGui call of the program and of each library must reach the one ImGui that the program carries:
// a call that reached the overlay's copy, or a copy inside one library, would work on another context than the one
// the engine made, or with another allocator.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace
{
Dl_info definition(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        info.dli_fname = "(no loaded file)";
    return info;
}
} // namespace

TEST(ImguiLink, everyLibrarysImguiCallReachesTheProgramsOwnCopyAndNeverOgreOverlays)
{
    const void* program = definition(reinterpret_cast<const void*>(&definition)).dli_fbase;
    // One of each part of ImGui: its context, frame and window calls, the draw list and font atlas (which the editor
    // once reached in the overlay's copy), the tables, and both backends.
    const char* const symbols[] = {
        "GImGui",
        "_ZN5ImGui17GetCurrentContextEv",
        "_ZN5ImGui8NewFrameEv",
        "_ZN5ImGui5BeginEPKcPbi",
        "_ZN10ImDrawList7AddLineERK6ImVec2S2_jf",
        "_ZN11ImFontAtlas14AddFontDefaultEPK12ImFontConfig",
        "_ZN5ImGui10BeginTableEPKciiRK6ImVec2f",
        "_Z23ImGui_ImplSDL2_NewFramev",
        "_Z32ImGui_ImplOpenGL2_RenderDrawDataP10ImDrawData",
    };
    for (const char* symbol : symbols)
    {
        SCOPED_TRACE(symbol);
        // What a library's call is bound to: the first definition in the process's search order.
        const void* reached = dlsym(RTLD_DEFAULT, symbol);
        ASSERT_NE(reached, nullptr);
        const Dl_info found = definition(reached);
        EXPECT_EQ(found.dli_fbase, program) << "reached in " << found.dli_fname;
        EXPECT_EQ(std::string(found.dli_fname).find("OgreOverlay"), std::string::npos) << found.dli_fname;
    }
    // The program's own calls use that same copy.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "GImGui"), static_cast<const void*>(&GImGui));
}

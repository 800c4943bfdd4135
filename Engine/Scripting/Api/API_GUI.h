#pragma once

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/InternalCalls.h"

#include <functional>
#include <vector>

typedef unsigned char MonoBoolean;

// The script class GUI: immediate-mode windows, buttons, images and labels drawn with Dear ImGui. Scripts draw
// only inside the runtime's "OnGUI" pass (runScriptPass); anywhere else, for example a script constructor run
// inside the editor's own ImGui frame, the calls draw nothing and return their neutral result. The pass ends the
// windows and pops the fonts a script left behind, so no script can unbalance ImGui's stacks.
class API_GUI
{
public:
    static std::vector<InternalCall> calls();

    static MonoObject* INTERNAL_add_font(MonoString* path, int size);
    static void INTERNAL_set_font(MonoObject* font);
    static void INTERNAL_unset_font();
    static MonoBoolean INTERNAL_gui_begin_window(MonoString* name, API::Vector2* position, API::Vector2* size,
                                                 float backgroundAlpha, MonoBoolean open, int flags);
    static void INTERNAL_gui_end_window();
    static MonoBoolean INTERNAL_gui_button(MonoString* text, API::Vector2* position, API::Vector2* size);
    static void INTERNAL_gui_image(MonoObject* texture, API::Vector2* position, API::Vector2* size,
                                   API::Color* tint);
    static void INTERNAL_gui_label(MonoString* text, API::Vector2* position, API::Color* colour);

    // Runs `sendOnGui` inside a full-screen ImGui window of the current ImGui frame, with the calls drawing.
    static void runScriptPass(const std::function<void()>& sendOnGui);
    // True while runScriptPass runs.
    static bool drawing();
};

/*
 * Reports the screen size held by UIManager to scripts as whole pixels, asking for it anew on each
 * call.
 */
#include "Engine/Scripting/Api/API_Screen.h"

#include "Engine/GUI/UIManager.h"
#include "Engine/Scripting/Api/ApiSupport.h"

std::vector<InternalCall> API_Screen::calls()
{
    return {
        {"get_width", &get_width},
        {"get_height", &get_height},
    };
}

int32_t API_Screen::get_width()
{
    // The fallback is 1 and not 0, so that a script dividing by the size still gets a defined
    // result.
    return API::guarded("OrvikEngine.Screen::get_width", int32_t(1),
                        []() { return static_cast<int32_t>(UIManager::getScreenSize().x); });
}

int32_t API_Screen::get_height()
{
    return API::guarded("OrvikEngine.Screen::get_height", int32_t(1),
                        []() { return static_cast<int32_t>(UIManager::getScreenSize().y); });
}

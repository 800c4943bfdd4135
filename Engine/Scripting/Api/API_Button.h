#pragma once

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;
typedef unsigned char MonoBoolean;

// The calls of a button's twin: the four state colours and images and the interactable flag. Without a native
// button setters do nothing, colour getters leave their out value, image getters answer null and the flag false.
class API_Button
{
public:
    static std::vector<InternalCall> calls();

    static void get_normalStateColor(MonoObject* self, API::Color* value);
    static void set_normalStateColor(MonoObject* self, API::Color* value);
    static void get_hoverStateColor(MonoObject* self, API::Color* value);
    static void set_hoverStateColor(MonoObject* self, API::Color* value);
    static void get_pressedStateColor(MonoObject* self, API::Color* value);
    static void set_pressedStateColor(MonoObject* self, API::Color* value);
    static void get_disabledStateColor(MonoObject* self, API::Color* value);
    static void set_disabledStateColor(MonoObject* self, API::Color* value);
    static MonoObject* get_normalStateImage(MonoObject* self);
    static void set_normalStateImage(MonoObject* self, MonoObject* texture);
    static MonoObject* get_hoverStateImage(MonoObject* self);
    static void set_hoverStateImage(MonoObject* self, MonoObject* texture);
    static MonoObject* get_pressedStateImage(MonoObject* self);
    static void set_pressedStateImage(MonoObject* self, MonoObject* texture);
    static MonoObject* get_disabledStateImage(MonoObject* self);
    static void set_disabledStateImage(MonoObject* self, MonoObject* texture);
    static MonoBoolean get_interactable(MonoObject* self);
    static void set_interactable(MonoObject* self, MonoBoolean value);
};

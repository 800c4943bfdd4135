#pragma once

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

// The calls of a text's twin; the size crosses in pixels. Without a native text setters do nothing and getters
// answer "" or 0.
class API_Text
{
public:
    static std::vector<InternalCall> calls();

    static MonoString* get_text(MonoObject* self);
    static void set_text(MonoObject* self, MonoString* value);
    static MonoString* get_font(MonoObject* self);
    static void set_font(MonoObject* self, MonoString* value);
    static float get_fontSize(MonoObject* self);
    static void set_fontSize(MonoObject* self, float value);
    static int32_t INTERNAL_get_horizontalAlignment(MonoObject* self);
    static void INTERNAL_set_horizontalAlignment(MonoObject* self, int32_t value);
    static int32_t INTERNAL_get_verticalAlignment(MonoObject* self);
    static void INTERNAL_set_verticalAlignment(MonoObject* self, int32_t value);
};

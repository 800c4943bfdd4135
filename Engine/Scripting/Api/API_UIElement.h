#pragma once

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;

class UIElement;

// The calls of the user-interface elements' base twin. Positions are reference pixels from the canvas's top-left
// corner (y upward), world units times 50 without a canvas. Without a native element (object_ptr null or of
// another kind) setters do nothing and getters leave their out value or answer 0.
class API_UIElement
{
public:
    static std::vector<InternalCall> calls();

    // The element behind object_ptr when it is of that class, else null.
    template <class T> static T* elementOf(MonoObject* self) { return dynamic_cast<T*>(attachedOf(self)); }

    static int32_t INTERNAL_getAlignment(MonoObject* self);
    static void INTERNAL_setAlignment(MonoObject* self, int32_t value);
    static void INTERNAL_getAnchor(MonoObject* self, API::Vector2* value);
    static void INTERNAL_setAnchor(MonoObject* self, API::Vector2* value);
    static void INTERNAL_getSize(MonoObject* self, API::Vector2* value);
    static void INTERNAL_setSize(MonoObject* self, API::Vector2* value);
    static void INTERNAL_getColor(MonoObject* self, API::Color* value);
    static void INTERNAL_setColor(MonoObject* self, API::Color* value);
    static void INTERNAL_getPosition(MonoObject* self, API::Vector2* value);
    static void INTERNAL_setPosition(MonoObject* self, API::Vector2* value);

private:
    static Ogre::MovableObject* attachedOf(MonoObject* self);
};

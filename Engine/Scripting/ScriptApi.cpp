/*
 * Supplies the call lists of script classes that so far need no native work of their own.
 * Material, Pass and Shader each list a single constructor entry, and the others return an empty
 * list. InternalCalls walks these lists when it names and binds the calls.
 */
#include "Engine/Scripting/ScriptApi.h"

// The classes whose objects the native side creates and binds itself register their constructor, so that a
// managed "new" runs nothing native.

std::vector<InternalCall> API_Material::calls()
{
    return {{".ctor", reinterpret_cast<const void*>(&InternalCalls::ignoreConstructor)}};
}

std::vector<InternalCall> API_Pass::calls()
{
    return {{".ctor", reinterpret_cast<const void*>(&InternalCalls::ignoreConstructor)}};
}

std::vector<InternalCall> API_AttachedObject::calls()
{
    // An empty list is valid: the walk over the calls finds nothing to visit, so the class gets
    // neither a name nor a binding.
    return {};
}

std::vector<InternalCall> API_Camera::calls()
{
    return {};
}

std::vector<InternalCall> API_Application::calls()
{
    return {};
}

std::vector<InternalCall> API_Entity::calls()
{
    return {};
}

std::vector<InternalCall> API_SubEntity::calls()
{
    return {};
}

std::vector<InternalCall> API_UIElement::calls()
{
    return {};
}

std::vector<InternalCall> API_Text::calls()
{
    return {};
}

std::vector<InternalCall> API_Button::calls()
{
    return {};
}

std::vector<InternalCall> API_Image::calls()
{
    return {};
}

std::vector<InternalCall> API_Shader::calls()
{
    return {{".ctor", reinterpret_cast<const void*>(&InternalCalls::ignoreConstructor)}};
}

std::vector<InternalCall> API_Asset::calls()
{
    return {};
}

std::vector<InternalCall> API_Random::calls()
{
    return {};
}


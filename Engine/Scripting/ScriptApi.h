#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

// The native side of the script API: one class per script class, API_<Class>, whose static functions are the
// internal calls of that class. calls() lists them in registration order; a class whose calls are still to come
// lists none. The registration order of the classes is InternalCalls::scriptClasses.

class API_Material
{
public:
    static std::vector<InternalCall> calls();
};

class API_Pass
{
public:
    static std::vector<InternalCall> calls();
};

class API_AttachedObject
{
public:
    static std::vector<InternalCall> calls();
};

class API_Camera
{
public:
    static std::vector<InternalCall> calls();
};

class API_Application
{
public:
    static std::vector<InternalCall> calls();
};

class API_Entity
{
public:
    static std::vector<InternalCall> calls();
};

class API_SubEntity
{
public:
    static std::vector<InternalCall> calls();
};

class API_UIElement
{
public:
    static std::vector<InternalCall> calls();
};

class API_Text
{
public:
    static std::vector<InternalCall> calls();
};

class API_Button
{
public:
    static std::vector<InternalCall> calls();
};

class API_Image
{
public:
    static std::vector<InternalCall> calls();
};

class API_Shader
{
public:
    static std::vector<InternalCall> calls();
};

class API_Asset
{
public:
    static std::vector<InternalCall> calls();
};

class API_Random
{
public:
    static std::vector<InternalCall> calls();
};


#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

// The native side of the script API: one class per script class, API_<Class>, whose static functions are the
// internal calls of that class. calls() lists them in registration order; a class whose calls are still to come
// lists none. The registration order of the classes is InternalCalls::scriptClasses.

class API_GUI
{
public:
    static std::vector<InternalCall> calls();
};

class API_Texture2D
{
public:
    static std::vector<InternalCall> calls();
};

class API_PostEffect
{
public:
    static std::vector<InternalCall> calls();
};

class API_PostEffectTechnique
{
public:
    static std::vector<InternalCall> calls();
};

class API_PostEffectTargetPass
{
public:
    static std::vector<InternalCall> calls();
};

class API_PostEffectPass
{
public:
    static std::vector<InternalCall> calls();
};

class API_PostEffectTexture
{
public:
    static std::vector<InternalCall> calls();
};

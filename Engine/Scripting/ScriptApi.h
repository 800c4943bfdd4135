#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

// The native side of the script API: one class per script class, API_<Class>, whose static functions are the
// internal calls of that class. calls() lists them in registration order; a class whose calls are still to come
// lists none. The registration order of the classes is InternalCalls::scriptClasses.

class API_Input
{
public:
    static std::vector<InternalCall> calls();
};

class API_Animation
{
public:
    static std::vector<InternalCall> calls();
};

class API_AudioSource
{
public:
    static std::vector<InternalCall> calls();
};

class API_NavMeshAgent
{
public:
    static std::vector<InternalCall> calls();
};

class API_GUI
{
public:
    static std::vector<InternalCall> calls();
};

class API_Screen
{
public:
    static std::vector<InternalCall> calls();
};

class API_Cursor
{
public:
    static std::vector<InternalCall> calls();
};

class API_Time
{
public:
    static std::vector<InternalCall> calls();
};

class API_SceneManager
{
public:
    static std::vector<InternalCall> calls();
};

class API_Texture2D
{
public:
    static std::vector<InternalCall> calls();
};

class API_Debug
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

class API_AudioListener
{
public:
    static std::vector<InternalCall> calls();
};

class API_Shader
{
public:
    static std::vector<InternalCall> calls();
};

class API_Collider
{
public:
    static std::vector<InternalCall> calls();
};

class API_MeshCollider
{
public:
    static std::vector<InternalCall> calls();
};

class API_BoxCollider
{
public:
    static std::vector<InternalCall> calls();
};

class API_SphereCollider
{
public:
    static std::vector<InternalCall> calls();
};

class API_CapsuleCollider
{
public:
    static std::vector<InternalCall> calls();
};

class API_Asset
{
public:
    static std::vector<InternalCall> calls();
};

class API_PlayerPrefs
{
public:
    static std::vector<InternalCall> calls();
};

class API_Random
{
public:
    static std::vector<InternalCall> calls();
};

class API_Vehicle
{
public:
    static std::vector<InternalCall> calls();
};

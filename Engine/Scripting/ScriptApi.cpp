#include "Engine/Scripting/ScriptApi.h"

// The classes whose objects the native side creates and binds itself register their constructor, so that a
// managed "new" runs nothing native.

std::vector<InternalCall> API_Input::calls()
{
    return {};
}

std::vector<InternalCall> API_Animation::calls()
{
    return {};
}

std::vector<InternalCall> API_AudioSource::calls()
{
    return {};
}

std::vector<InternalCall> API_NavMeshAgent::calls()
{
    return {};
}

std::vector<InternalCall> API_GUI::calls()
{
    return {};
}

std::vector<InternalCall> API_Screen::calls()
{
    return {};
}

std::vector<InternalCall> API_Cursor::calls()
{
    return {};
}

std::vector<InternalCall> API_Time::calls()
{
    return {};
}

std::vector<InternalCall> API_SceneManager::calls()
{
    return {};
}

std::vector<InternalCall> API_Texture2D::calls()
{
    return {};
}

std::vector<InternalCall> API_Debug::calls()
{
    return {};
}

std::vector<InternalCall> API_PostEffect::calls()
{
    return {{".ctor", reinterpret_cast<const void*>(&InternalCalls::ignoreConstructor)}};
}

std::vector<InternalCall> API_PostEffectTechnique::calls()
{
    return {};
}

std::vector<InternalCall> API_PostEffectTargetPass::calls()
{
    return {};
}

std::vector<InternalCall> API_PostEffectPass::calls()
{
    return {};
}

std::vector<InternalCall> API_PostEffectTexture::calls()
{
    return {};
}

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

std::vector<InternalCall> API_AudioListener::calls()
{
    return {};
}

std::vector<InternalCall> API_Shader::calls()
{
    return {{".ctor", reinterpret_cast<const void*>(&InternalCalls::ignoreConstructor)}};
}

std::vector<InternalCall> API_Collider::calls()
{
    return {};
}

std::vector<InternalCall> API_MeshCollider::calls()
{
    return {};
}

std::vector<InternalCall> API_BoxCollider::calls()
{
    return {};
}

std::vector<InternalCall> API_SphereCollider::calls()
{
    return {};
}

std::vector<InternalCall> API_CapsuleCollider::calls()
{
    return {};
}

std::vector<InternalCall> API_Asset::calls()
{
    return {};
}

std::vector<InternalCall> API_PlayerPrefs::calls()
{
    return {};
}

std::vector<InternalCall> API_Random::calls()
{
    return {};
}

std::vector<InternalCall> API_Vehicle::calls()
{
    return {};
}

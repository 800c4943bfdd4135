#include "Engine/Scripting/ScriptApi.h"

// The classes whose objects the native side creates and binds itself register their constructor, so that a
// managed "new" runs nothing native.

std::vector<InternalCall> API_GUI::calls()
{
    return {};
}

std::vector<InternalCall> API_Texture2D::calls()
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

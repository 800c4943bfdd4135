/*
 * Exposes the size, scale and reference names of a compositor texture definition to scripts. Each
 * property finds the definition through definitionOf and reads or writes its member in place; a
 * missing definition reads as 0 or null and ignores writes. The definition is only a description:
 * OGRE uses it when an instance creates its textures, so scripts should set it before the effect
 * is enabled.
 */
#include "Engine/Scripting/Api/API_PostEffectTexture.h"

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/Api/CompositorParts.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreCompositionTechnique.h>

namespace
{
using Definition = Ogre::CompositionTechnique::TextureDefinition;

// The definition lives inside a technique, so its pointer is resolved together with the owning
// compositor's link, as for the other parts of a compositor.
Definition* definitionOf(MonoObject* self, const char* callName)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    return runtime ? static_cast<Definition*>(CompositorParts::partOf(
                         self, runtime->postEffectTexturePtrField, runtime->postEffectTextureOwnerLinkField, callName))
                   : nullptr;
}
}

std::vector<InternalCall> API_PostEffectTexture::calls()
{
    return {
        {"get_width", &get_width},
        {"set_width", &set_width},
        {"get_height", &get_height},
        {"set_height", &set_height},
        {"get_targetWidthScaled", &get_targetWidthScaled},
        {"set_targetWidthScaled", &set_targetWidthScaled},
        {"get_targetHeightScaled", &get_targetHeightScaled},
        {"set_targetHeightScaled", &set_targetHeightScaled},
        {"get_referenceTarget", &get_referenceTarget},
        {"set_referenceTarget", &set_referenceTarget},
        {"get_referenceName", &get_referenceName},
        {"set_referenceName", &set_referenceName},
    };
}

int API_PostEffectTexture::get_width(MonoObject* self)
{
    Definition* texture = definitionOf(self, "PostEffectTexture::get_width");
    return texture ? int(texture->width) : 0;
}

// A width of 640 is a fixed size in pixels. 0 makes the texture follow the viewport, and a
// negative width is stored as 0, so -5 has that same effect.
void API_PostEffectTexture::set_width(MonoObject* self, int width)
{
    // A negative size would wrap to four billion pixels.
    if (Definition* texture = definitionOf(self, "PostEffectTexture::set_width"))
        texture->width = Ogre::uint32(width < 0 ? 0 : width);
}

int API_PostEffectTexture::get_height(MonoObject* self)
{
    Definition* texture = definitionOf(self, "PostEffectTexture::get_height");
    return texture ? int(texture->height) : 0;
}

void API_PostEffectTexture::set_height(MonoObject* self, int height)
{
    // Clamped like the width. Each dimension is decided separately, so a fixed height of 256 can
    // go with a width that follows the viewport.
    if (Definition* texture = definitionOf(self, "PostEffectTexture::set_height"))
        texture->height = Ogre::uint32(height < 0 ? 0 : height);
}

float API_PostEffectTexture::get_targetWidthScaled(MonoObject* self)
{
    Definition* texture = definitionOf(self, "PostEffectTexture::get_targetWidthScaled");
    return texture ? texture->widthFactor : 0.0f;
}

// The factor counts only while the width is 0: on a viewport 800 pixels wide, 0.5 gives a texture
// 400 pixels wide. With a fixed width OGRE ignores it.
void API_PostEffectTexture::set_targetWidthScaled(MonoObject* self, float factor)
{
    // The factor sizes a texture OGRE creates: NaN, infinity or a negative one would make it of no size it can give.
    Definition* texture = definitionOf(self, "PostEffectTexture::set_targetWidthScaled");
    // A refused factor leaves the earlier one in place.
    if (texture && !API::refuseNonSize("PostEffectTexture::set_targetWidthScaled", "factor", factor))
        texture->widthFactor = factor;
}

float API_PostEffectTexture::get_targetHeightScaled(MonoObject* self)
{
    Definition* texture = definitionOf(self, "PostEffectTexture::get_targetHeightScaled");
    return texture ? texture->heightFactor : 0.0f;
}

// The vertical counterpart, used only while the height is 0: 0.25 on a viewport 600 pixels high
// gives 150.
void API_PostEffectTexture::set_targetHeightScaled(MonoObject* self, float factor)
{
    // The factor sizes a texture OGRE creates: NaN, infinity or a negative one would make it of no size it can give.
    Definition* texture = definitionOf(self, "PostEffectTexture::set_targetHeightScaled");
    if (texture && !API::refuseNonSize("PostEffectTexture::set_targetHeightScaled", "factor", factor))
        texture->heightFactor = factor;
}

MonoString* API_PostEffectTexture::get_referenceTarget(MonoObject* self)
{
    Definition* texture = definitionOf(self, "PostEffectTexture::get_referenceTarget");
    return texture ? API::toManagedText(texture->refCompName) : nullptr;
}

// Names another compositor whose texture is used in place of one created here. It works together
// with set_referenceName, which names the texture inside that compositor.
void API_PostEffectTexture::set_referenceTarget(MonoObject* self, MonoString* name)
{
    if (Definition* texture = definitionOf(self, "PostEffectTexture::set_referenceTarget"))
        texture->refCompName = API::toEngineText(name);
}

MonoString* API_PostEffectTexture::get_referenceName(MonoObject* self)
{
    Definition* texture = definitionOf(self, "PostEffectTexture::get_referenceName");
    return texture ? API::toManagedText(texture->refTexName) : nullptr;
}

// Only the name is stored. OGRE resolves it later, so the two reference names can be set in either
// order before the effect is enabled.
void API_PostEffectTexture::set_referenceName(MonoObject* self, MonoString* name)
{
    if (Definition* texture = definitionOf(self, "PostEffectTexture::set_referenceName"))
        texture->refTexName = API::toEngineText(name);
}

/*
 * Lets scripts configure one pass of a post effect: its type, identifier, material, texture inputs
 * and render queue range. Each call resolves the managed object to its OGRE pass through passOf
 * and then reads or writes that pass directly, so nothing is cached here. When no pass is found,
 * getters return 0 or null and setters do nothing. Integers from scripts are range-checked before
 * they are narrowed or cast to an OGRE type, the identifier excepted, since any 32-bit value is
 * valid there.
 */
#include "Engine/Scripting/Api/API_PostEffectPass.h"

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/Api/CompositorParts.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreCompositionPass.h>
#include <OgreMaterialManager.h>

#include <iostream>

namespace
{
// The pass pointer is resolved together with the link of the compositor that owns the pass,
// because the pass lives no longer than its compositor. callName names the script call for partOf.
// Null without a runtime.
Ogre::CompositionPass* passOf(MonoObject* self, const char* callName)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    return runtime ? static_cast<Ogre::CompositionPass*>(CompositorParts::partOf(
                         self, runtime->postEffectPassPtrField, runtime->postEffectPassOwnerLinkField, callName))
                   : nullptr;
}
}

std::vector<InternalCall> API_PostEffectPass::calls()
{
    return {
        {"INTERNAL_getPassType", &INTERNAL_getPassType},
        {"INTERNAL_setPassType", &INTERNAL_setPassType},
        {"get_identifier", &get_identifier},
        {"set_identifier", &set_identifier},
        {"get_materialName", &get_materialName},
        {"set_materialName", &set_materialName},
        {"INTERNAL_setInput", &INTERNAL_setInput},
        {"INTERNAL_setFirstRenderQueue", &INTERNAL_setFirstRenderQueue},
        {"INTERNAL_setLastRenderQueue", &INTERNAL_setLastRenderQueue},
    };
}

int API_PostEffectPass::INTERNAL_getPassType(MonoObject* self)
{
    Ogre::CompositionPass* pass = passOf(self, "PostEffectPass::INTERNAL_getPassType");
    return pass ? int(pass->getType()) : 0;
}

void API_PostEffectPass::INTERNAL_setPassType(MonoObject* self, int type)
{
    Ogre::CompositionPass* pass = passOf(self, "PostEffectPass::INTERNAL_setPassType");
    if (!pass)
        return;
    // Another value would reach OGRE's compositor as a pass it cannot run.
    if (type < Ogre::CompositionPass::PT_CLEAR || type > Ogre::CompositionPass::PT_RENDERCUSTOM)
    {
        API::reportError("PostEffectPass::INTERNAL_setPassType", "no pass type " + std::to_string(type));
        return;
    }
    pass->setType(Ogre::CompositionPass::PassType(type));
}

int API_PostEffectPass::get_identifier(MonoObject* self)
{
    Ogre::CompositionPass* pass = passOf(self, "PostEffectPass::get_identifier");
    return pass ? int(pass->getIdentifier()) : 0;
}

// The identifier is the number PostEffectListener hands back to the script. The casts preserve its
// bits: -1 is stored as 4294967295 and reads as -1 again, both here and in the callback.
void API_PostEffectPass::set_identifier(MonoObject* self, int identifier)
{
    if (Ogre::CompositionPass* pass = passOf(self, "PostEffectPass::set_identifier"))
        pass->setIdentifier(Ogre::uint32(identifier));
}

MonoString* API_PostEffectPass::get_materialName(MonoObject* self)
{
    Ogre::CompositionPass* pass = passOf(self, "PostEffectPass::get_materialName");
    // The conditional yields a MaterialPtr by value, and binding it to a const reference keeps it
    // alive to the end of the function. A pass without a material gives null.
    const Ogre::MaterialPtr& material = pass ? pass->getMaterial() : Ogre::MaterialPtr();
    return material ? API::toManagedText(material->getName()) : nullptr;
}

void API_PostEffectPass::set_materialName(MonoObject* self, MonoString* name)
{
    API::guarded("PostEffectPass::set_materialName", [&] {
        Ogre::CompositionPass* pass = passOf(self, "PostEffectPass::set_materialName");
        if (!pass)
            return;
        const std::string materialName = API::toEngineText(name);
        // Only the "Assets" group is searched. An unknown name is reported and the pass keeps the
        // material it had.
        Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(materialName, "Assets");
        if (!material)
        {
            const std::string text = "Material \"" + materialName + "\" not found";
            if (ScriptRuntime* runtime = engine.scriptRuntime)
                runtime->log(ScriptRuntime::LogError, text);
            else
                std::cout << text << std::endl;
            return;
        }
        // Loaded before it is assigned, so the pass receives a material whose techniques are
        // already compiled.
        material->load();
        pass->setMaterial(material);
    });
}

void API_PostEffectPass::INTERNAL_setInput(MonoObject* self, int unit, MonoString* name, int index)
{
    API::guarded("PostEffectPass::INTERNAL_setInput", [&] {
        Ogre::CompositionPass* pass = passOf(self, "PostEffectPass::INTERNAL_setInput");
        if (!pass)
            return;
        // OGRE asserts on a unit past its texture layers; a negative target index would wrap to a huge one.
        if (API::refuseIndex("PostEffectPass::INTERNAL_setInput", "texture unit", unit, OGRE_MAX_TEXTURE_LAYERS))
            return;
        if (index < 0)
        {
            API::reportError("PostEffectPass::INTERNAL_setInput",
                             "the render target index " + std::to_string(index) + " is negative; nothing is changed");
            return;
        }
        // The name is that of a texture defined in the technique. The index picks one surface of a
        // texture with several render targets and is 0 for an ordinary one.
        pass->setInput(size_t(unit), API::toEngineText(name), size_t(index));
    });
}

// Render queues are 8-bit numbers: a larger one would be cut to another queue.
void API_PostEffectPass::INTERNAL_setFirstRenderQueue(MonoObject* self, int queue)
{
    Ogre::CompositionPass* pass = passOf(self, "PostEffectPass::INTERNAL_setFirstRenderQueue");
    // The limit is exclusive, so 255 is accepted. Without the check 300 would become 300 - 256 =
    // 44, a valid but different queue.
    if (pass && !API::refuseIndex("PostEffectPass::INTERNAL_setFirstRenderQueue", "render queue", queue, 256))
        pass->setFirstRenderQueue(Ogre::uint8(queue));
}

void API_PostEffectPass::INTERNAL_setLastRenderQueue(MonoObject* self, int queue)
{
    Ogre::CompositionPass* pass = passOf(self, "PostEffectPass::INTERNAL_setLastRenderQueue");
    // Same range as for the first queue. Each end is set on its own, so a script may set them in
    // either order.
    if (pass && !API::refuseIndex("PostEffectPass::INTERNAL_setLastRenderQueue", "render queue", queue, 256))
        pass->setLastRenderQueue(Ogre::uint8(queue));
}

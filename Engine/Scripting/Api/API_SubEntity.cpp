/*
 * Lets scripts read and replace the two materials of a sub-entity: the current one, which Ogre
 * draws with, and the source one, kept by SubEntityData. The getters first make sure the source is
 * recorded, then load the material and wrap it in a new managed object. The setters go the other
 * way, from the managed wrapper to a shared handle that the sub-entity or SubEntityData takes
 * over.
 */
#include "Engine/Scripting/Api/API_SubEntity.h"

#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/Api/ResourceLinks.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreSubEntity.h>

namespace
{
// Used by the getters only. A missing source material is the sign that the entity has not been set
// up yet; the setup takes the whole parent entity, not just this sub-entity. Once a source is
// recorded, later reads skip it.
Ogre::SubEntity* preparedSubEntity(MonoObject* self)
{
    Ogre::SubEntity* subEntity = API::subEntityOf(self);
    if (subEntity && !SubEntityData::hasOriginalMaterial(subEntity))
        engine.setupEntityMaterials(subEntity->getParent());
    return subEntity;
}

// Null for an empty handle, which the source material can still be after the setup, and null
// without a runtime, whose `materialClass` the wrapper needs.
MonoObject* wrapLoaded(const Ogre::MaterialPtr& material)
{
    if (!material || !engine.scriptRuntime)
        return nullptr;
    // Loaded before wrapping, so the script never receives a material that is still unloaded from
    // here.
    if (!material->isLoaded())
        material->load();
    return API::newAsset(engine.scriptRuntime->materialClass, material);
}

// A shared handle of the wrapper's material, so the sub-entity shares its ownership; empty when it has none.
Ogre::MaterialPtr managedHandle(MonoObject* material, const char* callName)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    // assetOf serves as a test here: its pointer is not kept, because a raw pointer would give the
    // sub-entity no share in the ownership.
    if (!runtime || !material || !API::assetOf(material, callName))
        return Ogre::MaterialPtr();
    // The address stored in the wrapper's field is the key to the shared handle. The cast to
    // Material is unchecked, so the wrapper must be one of a material.
    return Ogre::static_pointer_cast<Ogre::Material>(
        ResourceLinks::handleOf(intptr_t(ManagedTwin::getAddress(material, runtime->assetPtrField))));
}
}

std::vector<InternalCall> API_SubEntity::calls()
{
    return {
        {"get_material", &get_material},
        {"set_material", &set_material},
        {"get_sharedMaterial", &get_sharedMaterial},
        {"set_sharedMaterial", &set_sharedMaterial},
    };
}

MonoObject* API_SubEntity::get_material(MonoObject* self)
{
    return API::guarded("SubEntity::get_material", static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        // The setup has to run before getMaterial(): it gives the entity its own copies, so a read
        // made earlier could return the shared material, and a script's edits would then reach
        // other users of it.
        Ogre::SubEntity* subEntity = preparedSubEntity(self);
        return subEntity ? wrapLoaded(subEntity->getMaterial()) : nullptr;
    });
}

MonoObject* API_SubEntity::get_sharedMaterial(MonoObject* self)
{
    return API::guarded("SubEntity::get_sharedMaterial", static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        Ogre::SubEntity* subEntity = preparedSubEntity(self);
        return subEntity ? wrapLoaded(SubEntityData::getOriginalMaterial(subEntity)) : nullptr;
    });
}

void API_SubEntity::set_material(MonoObject* self, MonoObject* material)
{
    API::guarded("SubEntity::set_material", [&] {
        // Looked up without the setup step, so setting a material does not by itself make copies
        // for the entity.
        Ogre::SubEntity* subEntity = API::subEntityOf(self);
        const Ogre::MaterialPtr handle = managedHandle(material, "SubEntity::set_material");
        if (subEntity && handle)
            subEntity->setMaterial(handle);
    });
}

void API_SubEntity::set_sharedMaterial(MonoObject* self, MonoObject* material)
{
    API::guarded("SubEntity::set_sharedMaterial", [&] {
        Ogre::SubEntity* subEntity = API::subEntityOf(self);
        const Ogre::MaterialPtr handle = managedHandle(material, "SubEntity::set_sharedMaterial");
        // Goes to SubEntityData and not to the sub-entity's own setMaterial, which is how the two
        // setters differ.
        if (subEntity && handle)
            SubEntityData::setOriginalMaterial(subEntity, handle);
    });
}

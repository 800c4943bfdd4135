/*
 * Loads a prefab file on behalf of a script and places its root object in the current scene. The
 * single call settles everything that can be refused first (path, scene manager, pose), then
 * loads, then moves the root and a rigid body on it. The script gets the root's managed twin, or
 * null wherever the call gives up.
 */
#include "Engine/Scripting/Api/API_Prefab.h"

#include "Engine/Components/RigidBody.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"

std::vector<InternalCall> API_Prefab::calls()
{
    return {{"INTERNAL_instantiate", &INTERNAL_instantiate}};
}

MonoObject* API_Prefab::INTERNAL_instantiate(MonoString* path, API::Vector3* position, API::Quaternion* rotation)
{
    static const char* const name = "Prefab::INTERNAL_instantiate";
    return API::guarded(name, static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        const std::string asked = API::toEngineText(path);
        // `asked` is kept beside the full path so that the error below can quote the text the
        // script passed.
        const std::string full = API::confinedScriptPath(name, asked, "prefab");
        if (full.empty() || !engine.sceneManager || !position || !rotation)
            return nullptr;
        // Checked before the prefab is loaded: a refused place leaves no half-placed object behind.
        if (API::refuseNonFinite(name, *position) || API::refuseNonRotation(name, *rotation))
            return nullptr;
        GameObject* root = asGameObject(SceneSerializer().LoadPrefab(engine.sceneManager, full, false));
        if (!root)
        {
            API::reportError(name, "the prefab '" + asked + "' cannot be loaded");
            return nullptr;
        }
        const Ogre::Vector3 place = API::toOgre(*position);
        const Ogre::Quaternion turn = API::toOgre(*rotation);
        // The derived setters take world-space values, so the pose holds whatever transform the
        // root's parent has.
        root->_setDerivedPosition(place);
        root->_setDerivedOrientation(turn);
        // The body has a position and rotation of its own, so it is given the same pose as the
        // node. Only a RigidBody on the root itself is looked up.
        if (auto* body = dynamic_cast<RigidBody*>(root->getComponent(RigidBody::COMPONENT_TYPE)))
        {
            body->setPosition(place);
            body->setRotation(turn);
        }
        return root->gameObjectTwin;
    });
}

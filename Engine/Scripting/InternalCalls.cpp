/*
 * Turns a table of script classes into the full names under which Mono looks up native functions.
 * The table pairs each class name with a function that returns the class's calls; one private walk
 * goes through it and hands every name and function to a visitor. Listing the names and binding
 * them both use that walk, so their names and order agree. The listing takes in every class, while
 * the binding leaves those named PostEffect... to a separate registration that runs last.
 */
#include "Engine/Scripting/InternalCalls.h"

#include "Engine/Scripting/Api/API_MonoBehaviour.h"
#include "Engine/Scripting/Api/API_GameObject.h"
#include "Engine/Scripting/Api/API_Component.h"
#include "Engine/Scripting/Api/API_Prefab.h"
#include "Engine/Scripting/Api/API_Transform.h"
#include "Engine/Scripting/Api/API_Quaternion.h"
#include "Engine/Scripting/Api/API_Physics.h"
#include "Engine/Scripting/Api/API_Rigidbody.h"
#include "Engine/Scripting/Api/API_Animation.h"
#include "Engine/Scripting/Api/API_Application.h"
#include "Engine/Scripting/Api/API_Asset.h"
#include "Engine/Scripting/Api/API_AttachedObject.h"
#include "Engine/Scripting/Api/API_AudioListener.h"
#include "Engine/Scripting/Api/API_AudioSource.h"
#include "Engine/Scripting/Api/API_BoxCollider.h"
#include "Engine/Scripting/Api/API_Button.h"
#include "Engine/Scripting/Api/API_Camera.h"
#include "Engine/Scripting/Api/API_CapsuleCollider.h"
#include "Engine/Scripting/Api/API_Collider.h"
#include "Engine/Scripting/Api/API_Cursor.h"
#include "Engine/Scripting/Api/API_Debug.h"
#include "Engine/Scripting/Api/API_Entity.h"
#include "Engine/Scripting/Api/API_GUI.h"
#include "Engine/Scripting/Api/API_Image.h"
#include "Engine/Scripting/Api/API_Input.h"
#include "Engine/Scripting/Api/API_Material.h"
#include "Engine/Scripting/Api/API_MeshCollider.h"
#include "Engine/Scripting/Api/API_NavMeshAgent.h"
#include "Engine/Scripting/Api/API_Pass.h"
#include "Engine/Scripting/Api/API_PlayerPrefs.h"
#include "Engine/Scripting/Api/API_PostEffect.h"
#include "Engine/Scripting/Api/API_PostEffectPass.h"
#include "Engine/Scripting/Api/API_PostEffectTargetPass.h"
#include "Engine/Scripting/Api/API_PostEffectTechnique.h"
#include "Engine/Scripting/Api/API_PostEffectTexture.h"
#include "Engine/Scripting/Api/API_Random.h"
#include "Engine/Scripting/Api/API_SceneManager.h"
#include "Engine/Scripting/Api/API_Screen.h"
#include "Engine/Scripting/Api/API_Shader.h"
#include "Engine/Scripting/Api/API_SphereCollider.h"
#include "Engine/Scripting/Api/API_SubEntity.h"
#include "Engine/Scripting/Api/API_Text.h"
#include "Engine/Scripting/Api/API_Texture2D.h"
#include "Engine/Scripting/Api/API_Time.h"
#include "Engine/Scripting/Api/API_UIElement.h"
#include "Engine/Scripting/Api/API_Vehicle.h"

#include <mono/metadata/loader.h>

#include <cstring>

namespace InternalCalls
{
const std::vector<ScriptClass>& scriptClasses()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. It holds function pointers, not the calls themselves: each walk asks the classes for
    // their lists again. The text of an entry becomes part of the bound name, so it must match the
    // C# class name exactly; a misspelt one still compiles but leaves that class's calls
    // unresolved in Mono.
    static const std::vector<ScriptClass> classes = {
        {"Input", &API_Input::calls},
        {"GameObject", &API_GameObject::calls},
        {"MonoBehaviour", &API_MonoBehaviour::calls},
        {"Quaternion", &API_Quaternion::calls},
        {"Transform", &API_Transform::calls},
        {"Physics", &API_Physics::calls},
        {"Rigidbody", &API_Rigidbody::calls},
        {"Animation", &API_Animation::calls},
        {"AudioSource", &API_AudioSource::calls},
        {"NavMeshAgent", &API_NavMeshAgent::calls},
        {"Component", &API_Component::calls},
        {"Prefab", &API_Prefab::calls},
        {"GUI", &API_GUI::calls},
        {"Screen", &API_Screen::calls},
        {"Cursor", &API_Cursor::calls},
        {"Time", &API_Time::calls},
        {"SceneManager", &API_SceneManager::calls},
        {"Texture2D", &API_Texture2D::calls},
        {"Debug", &API_Debug::calls},
        {"PostEffect", &API_PostEffect::calls},
        {"PostEffectTechnique", &API_PostEffectTechnique::calls},
        {"PostEffectTargetPass", &API_PostEffectTargetPass::calls},
        {"PostEffectPass", &API_PostEffectPass::calls},
        {"PostEffectTexture", &API_PostEffectTexture::calls},
        {"Material", &API_Material::calls},
        {"Pass", &API_Pass::calls},
        {"AttachedObject", &API_AttachedObject::calls},
        {"Camera", &API_Camera::calls},
        {"Application", &API_Application::calls},
        {"Entity", &API_Entity::calls},
        {"SubEntity", &API_SubEntity::calls},
        {"UIElement", &API_UIElement::calls},
        {"Text", &API_Text::calls},
        {"Button", &API_Button::calls},
        {"Image", &API_Image::calls},
        {"AudioListener", &API_AudioListener::calls},
        {"Shader", &API_Shader::calls},
        {"Collider", &API_Collider::calls},
        {"MeshCollider", &API_MeshCollider::calls},
        {"BoxCollider", &API_BoxCollider::calls},
        {"SphereCollider", &API_SphereCollider::calls},
        {"CapsuleCollider", &API_CapsuleCollider::calls},
        {"Asset", &API_Asset::calls},
        {"PlayerPrefs", &API_PlayerPrefs::calls},
        {"Random", &API_Random::calls},
        {"Vehicle", &API_Vehicle::calls},
    };
    return classes;
}

namespace
{
// Calls visit(name, function) for each call, class by class in table order and within a class in
// the order of its list. For Material's ".ctor" the name is "OrvikEngine.Material::.ctor". The
// name is a temporary that ends with the visit, so a visitor that keeps it has to copy it, as
// registeredNames does.
template <class Visit> void forEachCall(const Visit& visit)
{
    // calls() returns its vector by value; the inner loop keeps that vector alive until its last
    // entry is visited, so the references to its elements hold during the visit.
    for (const ScriptClass& scriptClass : scriptClasses())
        for (const InternalCall& call : scriptClass.calls())
            visit(std::string("OrvikEngine.") + scriptClass.name + "::" + call.method, call.function);
}
}

std::vector<std::string> registeredNames()
{
    std::vector<std::string> names;
    // The function is ignored and no class is filtered out, so the post-effect names appear here
    // although registerAll skips them in its own loop.
    forEachCall([&](const std::string& name, const void*) { names.push_back(name); });
    return names;
}

void registerAll()
{
    // The post-effect classes come with their own registration.
    forEachCall([](const std::string& name, const void* function) {
        // A prefix test, so it covers PostEffect itself and PostEffectTechnique, PostEffectPass
        // and the like; a new class whose name starts that way is skipped too.
        // "OrvikEngine.Pass::.ctor" differs at the "a" of "Pass" and is bound. Names shorter than
        // the prefix simply compare unequal.
        if (name.compare(0, std::strlen("OrvikEngine.PostEffect"), "OrvikEngine.PostEffect") != 0)
            mono_add_internal_call(name.c_str(), function);
    });
    registerPostEffectInternalCalls();
}

// Receives the new managed object and leaves it untouched. Material, Pass and Shader bind their
// ".ctor" to it.
void ignoreConstructor(MonoObject*) {}
}

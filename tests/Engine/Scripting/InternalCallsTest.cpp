/*
 * Compares three descriptions of the engine's internal calls: the methods the loaded C# assembly
 * marks as such, the native registrations in InternalCalls, and the text of the C# sources. One
 * test matches names in both directions, one runs constructors from a script, and one turns each
 * Mono signature into a list of CallKind values to compare with the native function's. Each test
 * makes its own runtime and must load the assemblies first, because the lookups read
 * runtime->engineImage.
 */
#include "ScriptingTestSupport.h"

#include "Engine/Scripting/InternalCalls.h"

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/tokentype.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
// "OrvikEngine.<Class>::<method>" of every method of the image that is declared as an internal call.
std::multiset<std::string> declaredInternalCalls(MonoImage* image)
{
    // A multiset keeps overloads: two internal calls of one class with the same name give two
    // equal entries, which need two registrations and still add up to the number of attributes
    // counted in the sources.
    std::multiset<std::string> names;
    const MonoTableInfo* types = mono_image_get_table_info(image, MONO_TABLE_TYPEDEF);
    for (int row = 0; row < mono_table_info_get_rows(types); ++row)
    {
        // Table rows count from 0 here but metadata tokens from 1, so row 0 becomes token
        // 0x02000001. Without the + 1 the last type would be missed.
        MonoClass* owner = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row + 1));
        if (!owner)
            continue;
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(owner, &iterator))
        {
            uint32_t implementation = 0;
            mono_method_get_flags(method, &implementation);
            if (implementation & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL)
                names.insert(std::string(mono_class_get_namespace(owner)) + "." + mono_class_get_name(owner) +
                             "::" + mono_method_get_name(method));
        }
    }
    return names;
}

// The kind the C# declaration gives a parameter or result; false for one no native kind matches (a structure by
// value, a long, a double).
bool managedKind(MonoType* type, CallKind& kind)
{
    // By-reference has to be tested first, because Mono reports the referred type's own code for
    // it: a ref int would otherwise be taken for MONO_TYPE_I4 and match a native int instead of a
    // pointer.
    if (mono_type_is_byref(type))
    {
        kind = CallKind::Pointer;
        return true;
    }
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_VOID: kind = CallKind::Void; return true;
    case MONO_TYPE_BOOLEAN: kind = CallKind::Bool; return true;
    case MONO_TYPE_I4: kind = CallKind::Int32; return true;
    case MONO_TYPE_R4: kind = CallKind::Float; return true;
    case MONO_TYPE_STRING: kind = CallKind::String; return true;
    case MONO_TYPE_CLASS:
    case MONO_TYPE_OBJECT:
    case MONO_TYPE_SZARRAY:
    case MONO_TYPE_GENERICINST: kind = CallKind::Object; return true;
    case MONO_TYPE_PTR: kind = CallKind::Pointer; return true;
    case MONO_TYPE_VALUETYPE:
    {
        // An enum crosses as its underlying integer, so the function calls itself on the base
        // type: an enum over int gives Int32, one over long ends in default and is refused. A
        // structure stops at the && and leaves kind as it was.
        MonoClass* valueClass = mono_type_get_class(type);
        return mono_class_is_enum(valueClass) && managedKind(mono_class_enum_basetype(valueClass), kind);
    }
    default: return false;
    }
}

const char* kindName(CallKind kind)
{
    // Indexed by the enumerator's number, so the names must stay in CallKind's order and a new
    // kind needs an entry here.
    const char* const names[] = {"void", "bool", "int", "float", "object", "string", "pointer"};
    return names[size_t(kind)];
}

// "" when the method's declaration passes what the native signature takes (the object first for an instance
// method), else what differs.
std::string mismatch(MonoMethod* method, const CallSignature& native)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    // Slot 0 is the result, then comes the object for an instance method, then the declared
    // parameters. CallSignature must lay out its kinds the same way, since the two lists are
    // compared slot by slot.
    std::vector<CallKind> declared;
    CallKind kind;
    if (!managedKind(mono_signature_get_return_type(signature), kind))
        return "a result no native kind matches";
    declared.push_back(kind);
    if (mono_signature_is_instance(signature))
        declared.push_back(CallKind::Object);
    void* iterator = nullptr;
    while (MonoType* parameter = mono_signature_get_params(signature, &iterator))
    {
        // The number reported leaves out the result and counts from 0, the object included: the
        // first written parameter is 0 for a static method and 1 for an instance method.
        if (!managedKind(parameter, kind))
            return "parameter " + std::to_string(declared.size() - 1) + " has no native kind";
        declared.push_back(kind);
    }
    const std::vector<CallKind> registered(native.kinds, native.kinds + native.count);
    if (declared == registered)
        return "";
    // Turns {Float, Object, Int32} into "float(object, int)". It reads kinds[0] unasked, so a list
    // needs at least the result.
    const auto describe = [](const std::vector<CallKind>& kinds) {
        std::string text = std::string(kindName(kinds[0])) + "(";
        for (size_t i = 1; i < kinds.size(); ++i)
            text += std::string(i > 1 ? ", " : "") + kindName(kinds[i]);
        return text + ")";
    };
    return "declared " + describe(declared) + ", native " + describe(registered);
}

// The internal-call method of that name on the engine assembly's class; null when there is none.
MonoMethod* declaredCall(MonoImage* image, const std::string& className, const std::string& methodName)
{
    MonoClass* owner = mono_class_from_name(image, "OrvikEngine", className.c_str());
    void* iterator = nullptr;
    while (MonoMethod* method = owner ? mono_class_get_methods(owner, &iterator) : nullptr)
    {
        uint32_t implementation = 0;
        mono_method_get_flags(method, &implementation);
        if ((implementation & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) && methodName == mono_method_get_name(method))
            return method;
    }
    return nullptr;
}

// A native function whose result type disagrees with the C# getter; only its address is taken, to
// derive a signature from it.
int wrongDeltaTime()
{
    return 0;
}

// Looks only at .cs files directly inside the folder, not in subfolders. It is a plain text
// search, so a mention inside a comment counts as well.
size_t countInSources(const std::string& folder, const std::string& text)
{
    size_t count = 0;
    for (const auto& entry : boost::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".cs")
            continue;
        std::ifstream file(entry.path().string());
        const std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (size_t at = source.find(text); at != std::string::npos; at = source.find(text, at + 1))
            ++count;
    }
    return count;
}
}

TEST(InternalCalls, EveryDeclaredCallIsRegisteredAndEveryRegisteredOneIsDeclared)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();

    const std::multiset<std::string> declared = declaredInternalCalls(runtime->engineImage);
    const std::vector<std::string> registeredList = InternalCalls::registeredNames();
    const std::multiset<std::string> registered(registeredList.begin(), registeredList.end());
    EXPECT_EQ(declared, registered);
    EXPECT_EQ(std::set<std::string>(registered.begin(), registered.end()).size(), registered.size())
        << "a name registered twice";
    // The assembly is compiled from these sources: none declares a call that the build left out.
    EXPECT_EQ(countInSources(ORVIK_MANAGED_SOURCE_FOLDER, "MethodImplOptions.InternalCall"), declared.size());

    // Each registration belongs to a class of the API's table.
    std::set<std::string> classes;
    for (const InternalCalls::ScriptClass& scriptClass : InternalCalls::scriptClasses())
        EXPECT_TRUE(classes.insert(scriptClass.name).second) << scriptClass.name << " listed twice";
    // The first 12 characters are "OrvikEngine."; what stands between them and "::" is the class.
    // In "OrvikEngine.Time::get_deltaTime" the separator is at 16, so 16 - 12 = 4 characters give
    // "Time".
    for (const std::string& name : registeredList)
        EXPECT_TRUE(classes.count(name.substr(12, name.find("::") - 12))) << name;
}

TEST(InternalCalls, TheConstructorsOfNativelyBoundClassesRunAndDoNothing)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    for (const char* type : {"GameObject", "MonoBehaviour", "Shader", "Material", "Pass", "PostEffect"})
    {
        const std::vector<std::string> names = InternalCalls::registeredNames();
        EXPECT_NE(std::find(names.begin(), names.end(), std::string("OrvikEngine.") + type + "::.ctor"), names.end())
            << type;
    }
    // An unbound internal call would throw here.
    EXPECT_EQ(staticIntMethod(*runtime, "Calls.Constructors", "MakeAll"), 5) << log.all();
}

TEST(InternalCalls, EveryDeclarationPassesWhatItsNativeFunctionTakesAndGives)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    // Counted to show that the walk over the class table reached as many calls as registeredNames
    // lists; an empty table would otherwise pass without one comparison.
    size_t checked = 0;
    for (const InternalCalls::ScriptClass& scriptClass : InternalCalls::scriptClasses())
        for (const InternalCall& call : scriptClass.calls())
        {
            MonoMethod* method = declaredCall(runtime->engineImage, scriptClass.name, call.method);
            ASSERT_NE(method, nullptr) << scriptClass.name << "::" << call.method;
            EXPECT_EQ(mismatch(method, call.signature), "") << scriptClass.name << "::" << call.method;
            ++checked;
        }
    EXPECT_EQ(checked, InternalCalls::registeredNames().size());

    // The check sees a native function that gives another kind than the declaration expects.
    MonoMethod* deltaTime = declaredCall(runtime->engineImage, "Time", "get_deltaTime");
    ASSERT_NE(deltaTime, nullptr);
    EXPECT_EQ(mismatch(deltaTime, CallSignature::of(&wrongDeltaTime)), "declared float(), native int()");
}

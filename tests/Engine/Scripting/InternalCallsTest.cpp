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

namespace
{
// "OrvikEngine.<Class>::<method>" of every method of the image that is declared as an internal call.
std::multiset<std::string> declaredInternalCalls(MonoImage* image)
{
    std::multiset<std::string> names;
    const MonoTableInfo* types = mono_image_get_table_info(image, MONO_TABLE_TYPEDEF);
    for (int row = 0; row < mono_table_info_get_rows(types); ++row)
    {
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

/*
 * Wraps the Mono calls for constructing objects, reading strings and putting exceptions into
 * words. The two report functions build on stringProperty, which runs a managed getter and
 * converts its result through toUtf8. Missing objects, methods and texts give null or "", so
 * callers need no checks of their own first.
 */
#include "Engine/Scripting/ManagedCalls.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
std::string fullTypeName(MonoObject* object)
{
    char* name = mono_type_get_name(mono_class_get_type(mono_object_get_class(object)));
    std::string result = name ? name : "";
    mono_free(name);
    return result;
}
}

namespace ManagedCalls
{
MonoObject* runDefaultConstructor(MonoObject* object)
{
    if (!object)
        return nullptr;
    // The 0 asks for a constructor without parameters, which is why the invoke below can pass null
    // for the arguments.
    MonoMethod* constructor = mono_class_get_method_from_name(mono_object_get_class(object), ".ctor", 0);
    if (!constructor)
        return nullptr;
    MonoObject* exception = nullptr;
    // Passing &exception makes Mono hand back what the constructor throws. A null result therefore
    // means success, a null object or no such constructor alike.
    mono_runtime_invoke(constructor, object, nullptr, &exception);
    return exception;
}

std::string toUtf8(MonoString* text)
{
    if (!text)
        return std::string();
    char* utf8 = mono_string_to_utf8(text);
    std::string result = utf8 ? utf8 : "";
    // Mono allocated this buffer, so it goes back through mono_free once the text is copied.
    mono_free(utf8);
    return result;
}

std::string stringProperty(MonoObject* object, const char* propertyName)
{
    if (!object)
        return std::string();
    MonoProperty* property = mono_class_get_property_from_name(mono_object_get_class(object), propertyName);
    MonoMethod* getter = property ? mono_property_get_get_method(property) : nullptr;
    if (!getter)
        return std::string();
    MonoObject* exception = nullptr;
    MonoObject* value = mono_runtime_invoke(getter, object, nullptr, &exception);
    // A getter that throws counts as having no text, so describing one exception cannot raise
    // another.
    if (exception || !value)
        return std::string();
    // The cast is unchecked: the property must be of type string.
    return toUtf8(reinterpret_cast<MonoString*>(value));
}

std::string describeException(MonoObject* exception)
{
    if (!exception)
        return std::string();
    std::string report = "Exception: " + fullTypeName(exception) + "\n";
    for (const char* property : {"Message", "Source", "StackTrace"})
    {
        std::string text = stringProperty(exception, property);
        if (!text.empty())
            report += text + "\n";
    }
    return report;
}

std::string exceptionSummary(MonoObject* exception)
{
    if (!exception)
        return std::string();
    // The ": " stays even when the message is empty, and unlike describeException the result gets
    // no line break of its own at the end.
    std::string summary = fullTypeName(exception) + ": " + stringProperty(exception, "Message");
    const std::string stackTrace = stringProperty(exception, "StackTrace");
    if (!stackTrace.empty())
        summary += "\n" + stackTrace;
    return summary;
}
}

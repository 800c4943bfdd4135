#pragma once

#include <string>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

// Small helpers around Mono's embedding API that the script host, the twins and the script instances share.
namespace ManagedCalls
{
// Runs the parameterless constructor that the object's own class declares, when it has one. Returns the
// managed exception the constructor threw, or null. (mono_runtime_object_init aborts the process on an
// exception, so it is never used for code that scripts write.)
MonoObject* runDefaultConstructor(MonoObject* object);
// UTF-8 text of a managed string; a null string gives "".
std::string toUtf8(MonoString* text);
// The report of a managed exception: "Exception: " + the full type name, then the Message, Source and
// StackTrace texts that are not empty, each on a line of its own.
std::string describeException(MonoObject* exception);
// "<full type name>: <Message>", then the StackTrace on the following lines when there is one.
std::string exceptionSummary(MonoObject* exception);
// The text of a string property of the object (its getter is called); "" when it has none or it is null.
std::string stringProperty(MonoObject* object, const char* propertyName);
}

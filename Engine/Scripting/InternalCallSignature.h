#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef struct _MonoArray MonoArray;
typedef struct _MonoReflectionType MonoReflectionType;

// What an internal call's native function takes and gives, kind by kind, as the C# declaration must match it: Mono
// hands the arguments over as the declaration says, and a mismatch crashes inside Mono rather than failing a check.
// The kinds are read off the function's own type, so the registration cannot disagree with the function.
enum class CallKind : uint8_t
{
    Void,
    Bool,   // C# bool: MonoBoolean (one byte)
    Int32,  // int, and enums over int
    Float,  // float
    Object, // any managed class, array or System.Type
    String, // string
    Pointer // ref or out of a structure, or a pointer to its fields
};

template <class T> struct CallKindOf
{
    static_assert(sizeof(T) == 0, "an internal call takes and gives only the kinds of CallKind");
};
template <> struct CallKindOf<void>
{
    static constexpr CallKind value = CallKind::Void;
};
template <> struct CallKindOf<unsigned char>
{
    static constexpr CallKind value = CallKind::Bool;
};
template <> struct CallKindOf<int>
{
    static constexpr CallKind value = CallKind::Int32;
};
template <> struct CallKindOf<float>
{
    static constexpr CallKind value = CallKind::Float;
};
template <> struct CallKindOf<MonoString*>
{
    static constexpr CallKind value = CallKind::String;
};
template <class T> struct CallKindOf<T*>
{
    static constexpr CallKind value = std::is_same<T, MonoObject>::value || std::is_same<T, MonoArray>::value ||
                                              std::is_same<T, MonoReflectionType>::value
                                          ? CallKind::Object
                                          : CallKind::Pointer;
};

// The kinds of a function: the result's first, then each argument's.
struct CallSignature
{
    const CallKind* kinds = nullptr;
    size_t count = 0;

    template <class Result, class... Arguments> static CallSignature of(Result (*)(Arguments...))
    {
        static constexpr CallKind kinds[] = {CallKindOf<Result>::value, CallKindOf<Arguments>::value...};
        return {kinds, sizeof...(Arguments) + 1};
    }
};

/*
 * Lets scripts read and replace the texture of an image element. Reading wraps the element's OGRE
 * texture in a new managed Texture2D that carries a resource link and the texture's name. Writing
 * goes the other way, from the wrapper's link back to the resource, whose name is then handed to
 * the image.
 */
#include "Engine/Scripting/Api/API_Image.h"

#include "Engine/GUI/UIImage.h"
#include "Engine/Scripting/Api/API_UIElement.h"
#include "Engine/Scripting/Api/ResourceLinks.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Null stands for a missing runtime, a missing class or a missing field alike, so callers need one
// check.
MonoClassField* textureField(const char* name)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    return runtime && runtime->texture2DClass ? mono_class_get_field_from_name(runtime->texture2DClass, name) : nullptr;
}
}

std::vector<InternalCall> API_Image::calls()
{
    return {
        {"get_image", &get_image},
        {"set_image", &set_image},
    };
}

MonoObject* API_Image::textureWrapper(const Ogre::TexturePtr& texture)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    if (!texture || !scriptDomain || !runtime || !runtime->texture2DClass)
        return nullptr;
    MonoClassField* pointer = textureField("_texPtr");
    MonoClassField* path = textureField("_file_path");
    // Both fields are checked before the object is created, so a wrapper is not handed out with
    // one of them unset.
    if (!pointer || !path)
        return nullptr;
    MonoObject* wrapper = mono_object_new(scriptDomain, runtime->texture2DClass);
    mono_runtime_object_init(wrapper);
    auto link = ResourceLinks::linkOf(texture);
    // Mono takes a value-type field by address but a reference field as the object pointer itself,
    // hence the & here and none for the path.
    mono_field_set_value(wrapper, pointer, &link);
    mono_field_set_value(wrapper, path, API::toManagedText(texture->getName()));
    return wrapper;
}

std::string API_Image::textureNameOf(MonoObject* wrapper)
{
    MonoClassField* pointer = wrapper ? textureField("_texPtr") : nullptr;
    if (!pointer)
        return std::string();
    intptr_t link = 0;
    mono_field_get_value(wrapper, pointer, &link);
    // The name comes from the linked resource; the wrapper's _file_path is not consulted.
    Ogre::Resource* texture = ResourceLinks::resourceOf(link);
    return texture ? texture->getName() : std::string();
}

MonoObject* API_Image::get_image(MonoObject* self)
{
    return API::guarded("Image::get_image", static_cast<MonoObject*>(nullptr),
                        [&]() -> MonoObject*
                        {
                            UIImage* image = API_UIElement::elementOf<UIImage>(self);
                            return image ? textureWrapper(image->imageTexture) : nullptr;
                        });
}

void API_Image::set_image(MonoObject* self, MonoObject* texture)
{
    API::guarded("Image::set_image",
                 [&]
                 {
                     // A null wrapper or one without a texture leaves the image as it is: setImage ignores an empty
                     // name.
                     if (UIImage* image = API_UIElement::elementOf<UIImage>(self))
                         image->setImage(textureNameOf(texture));
                 });
}

/*
 * Turns a parsed cubemap block into a `Cubemap` held by the manager. `translate` creates the
 * cubemap, parks it in a member and passes each property to `translateProperty`, which picks a
 * setter from a table of script words. Errors go to the compiler and mostly cost only the property
 * or inner block concerned, so the rest is still read. The member is valid only while `translate`
 * runs.
 */
#include "Engine/OgreExtensions/CubemapTranslator.h"

#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/OgreExtensions/MaterialScriptTranslators.h"

#include <OgreScriptCompiler.h>

namespace
{
typedef void (Cubemap::*FaceSetter)(const Ogre::String&);

// Pairs a script word with the setter it feeds. Both `isKey` and `translateProperty` read this
// table, so a face is described in one place.
struct FaceKey
{
    const char* word;
    FaceSetter setter;
};

const FaceKey faceKeys[] = {{"texture_front", &Cubemap::setTextureFront}, {"texture_back", &Cubemap::setTextureBack},
                            {"texture_left", &Cubemap::setTextureLeft},   {"texture_right", &Cubemap::setTextureRight},
                            {"texture_up", &Cubemap::setTextureUp},       {"texture_down", &Cubemap::setTextureDown}};

// Compares text rather than word ids, because it is asked about lone words, not properties.
bool isKey(const Ogre::String& word)
{
    for (const FaceKey& key : faceKeys)
        if (word == key.word)
            return true;
    return word == "uv_type";
}
}

void Ogre::CubemapTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node)
{
    ObjectAbstractNode* object = static_cast<ObjectAbstractNode*>(node.get());
    if (object->name.empty())
        compiler->addError(ScriptCompiler::CE_OBJECTNAMEEXPECTED, object->file, object->line);

    CubemapManager* cubemaps = CubemapManager::getSingletonPtr();
    if (!cubemaps)
        return;
    // This shared pointer keeps the cubemap alive for the whole call, while the member is a bare
    // pointer for `translateProperty`.
    CubemapPtr created;
    try
    {
        created = cubemaps->create(object->name, compiler->getResourceGroup());
    }
    catch (const ItemIdentityException& e)
    {
        // A second cubemap of one name is the script's fault: reported like any script error, so that the
        // rest of the group still compiles and the first cubemap stays as it was.
        compiler->addError(ScriptCompiler::CE_OBJECTALLOCATIONERROR, object->file, object->line,
                           e.getDescription());
        return;
    }
    cubemap = created.get();
    // The `Any` holds a `Cubemap*`, so whoever reads this context must cast to exactly that
    // pointer type.
    object->context = Any(cubemap);
    cubemap->_notifyOrigin(object->file);

    for (const AbstractNodePtr& child : object->children)
    {
        if (child->type == ANT_PROPERTY)
            translateProperty(compiler, static_cast<PropertyAbstractNode*>(child.get()));
        else if (child->type == ANT_OBJECT)
        {
            ObjectAbstractNode* inner = static_cast<ObjectAbstractNode*>(child.get());
            // Translating it would make a cubemap of its own and leave this one's faces nowhere to go.
            if (inner->id == materialScriptWordId("cubemap"))
            {
                compiler->addError(ScriptCompiler::CE_INVALIDPARAMETERS, inner->file, inner->line,
                                   "a cubemap block cannot stand inside the cubemap \"" + object->name +
                                       "\"; the inner block is skipped");
                continue;
            }
            // An inner object of another kind may itself contain a cubemap block. That re-enters
            // this same translator, which ends by setting the member to null, so the outer cubemap
            // is put back for the properties that follow.
            Cubemap* own = cubemap;
            processNode(compiler, child);
            cubemap = own;
        }
        else if (child->type == ANT_ATOM && isKey(child->getValue()))
        {
            // OGRE's parser makes a key without a value (as written for an empty face) a lone word.
            compiler->addError(ScriptCompiler::CE_STRINGEXPECTED, child->file, child->line);
        }
    }
    // Leaves no pointer behind to a cubemap that the manager may later remove.
    cubemap = nullptr;
}

void Ogre::CubemapTranslator::translateProperty(ScriptCompiler* compiler, PropertyAbstractNode* property)
{
    FaceSetter setter = nullptr;
    // The words differ, so one row at most should match: "texture_up" selects `setTextureUp`.
    for (const FaceKey& key : faceKeys)
        if (property->id == materialScriptWordId(key.word))
            setter = key.setter;
    const bool isUvType = property->id == materialScriptWordId("uv_type");
    // An id of 0 is refused even if it equals the id looked up for a key, so a word the compiler
    // does not know cannot pass for a face.
    if ((!setter && !isUvType) || property->id == 0)
    {
        compiler->addError(ScriptCompiler::CE_UNEXPECTEDTOKEN, property->file, property->line,
                           "token \"" + property->name + "\" is not recognized");
        return;
    }

    String value;
    if (property->values.empty())
    {
        compiler->addError(ScriptCompiler::CE_STRINGEXPECTED, property->file, property->line);
        return;
    }
    if (property->values.size() > 1)
    {
        compiler->addError(ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, property->file, property->line,
                           property->name + " only supports 1 arguments");
        return;
    }
    // Fails when the value is not a plain word or quoted string, for example a nested object.
    if (!getString(property->values.front(), &value))
    {
        compiler->addError(ScriptCompiler::CE_INVALIDPARAMETERS, property->file, property->line,
                           property->name + " must have 1 string argument");
        return;
    }

    // A face setter rebuilds the cube texture at once, so a script with six faces triggers a
    // rebuild for each of them.
    if (setter)
        (cubemap->*setter)(value);
    else if (value == "separateUV")
        cubemap->setUvType(Cubemap::SeparateUV);
    else if (value == "combinedUVW")
        cubemap->setUvType(Cubemap::CombinedUVW);
}

/*
 * Walks a compiled script's node tree depth first and edits it in place. The walk carries the
 * enclosing object down as the parent, which decides both checks: whether an emitter or affector
 * block may stand here, and whose parameter rules a value line follows. A line's values are joined
 * into one string for ParticleParameterCheck, whose reason, if it gives one, becomes the text of
 * the compiler error.
 */
#include "Engine/OgreExtensions/ParticleScriptCheck.h"

#include "Engine/OgreExtensions/ParticleParameterCheck.h"

namespace
{
bool isEmitterOrAffector(Ogre::uint32 id)
{
    return id == Ogre::ID_EMITTER || id == Ogre::ID_AFFECTOR;
}

// The block whose lines a particle translator sets through the parameter interface, or false for another block.
bool parameterOwner(Ogre::uint32 id, ParticleParameterCheck::Owner& owner)
{
    if (id == Ogre::ID_PARTICLE_SYSTEM)
        owner = ParticleParameterCheck::Owner::System;
    else if (id == Ogre::ID_EMITTER)
        owner = ParticleParameterCheck::Owner::Emitter;
    else if (id == Ogre::ID_AFFECTOR)
        owner = ParticleParameterCheck::Owner::Affector;
    else
        return false;
    return true;
}

// The values of a line as the particle translators join them for the parameter interface.
std::string joinedValues(const Ogre::PropertyAbstractNode& property)
{
    std::string joined;
    // Blanks go between values only: "1", "0", "0" become "1 0 0", which the check splits into
    // words again.
    for (const Ogre::AbstractNodePtr& value : property.values)
        joined += (joined.empty() ? "" : " ") + value->getValue();
    return joined;
}

// The parent is the object that holds the nodes, or null at the script's top level, where an
// emitter or affector is therefore refused.
void dropIn(Ogre::ScriptCompiler* compiler, Ogre::AbstractNodeList& nodes, const Ogre::ObjectAbstractNode* parent)
{
    // Only a starting value: the owner is read when checksValues is true, and then parameterOwner
    // has set it.
    ParticleParameterCheck::Owner owner = ParticleParameterCheck::Owner::System;
    // Value lines directly in an abstract object go unchecked, but blocks nested in it are still
    // walked.
    const bool checksValues = parent && !parent->abstract && parameterOwner(parent->id, owner);
    for (auto node = nodes.begin(); node != nodes.end();)
    {
        if ((*node)->type == Ogre::ANT_OBJECT)
        {
            auto* object = static_cast<Ogre::ObjectAbstractNode*>(node->get());
            if (isEmitterOrAffector(object->id) && !(parent && parent->id == Ogre::ID_PARTICLE_SYSTEM))
            {
                // Reported before the erase, which may free the node that holds the file, line and
                // class read here.
                compiler->addError(Ogre::ScriptCompiler::CE_INVALIDPARAMETERS, object->file, object->line,
                                   "an \"" + object->cls +
                                       "\" block belongs directly inside a \"particle_system\" block; the block is "
                                       "skipped");
                // The erase returns the next node, so the step at the loop's end must be passed
                // over. Nothing inside the dropped block is visited.
                node = nodes.erase(node);
                continue;
            }
            dropIn(compiler, object->children, object);
        }
        else if (checksValues && (*node)->type == Ogre::ANT_PROPERTY)
        {
            const auto* property = static_cast<const Ogre::PropertyAbstractNode*>(node->get());
            const std::string reason = ParticleParameterCheck::refusal(owner, property->name, joinedValues(*property));
            if (!reason.empty())
            {
                compiler->addError(Ogre::ScriptCompiler::CE_INVALIDPARAMETERS, property->file, property->line,
                                   reason + "; the line is skipped");
                node = nodes.erase(node);
                continue;
            }
        }
        ++node;
    }
}
}

void dropUnsafeParticleNodes(Ogre::ScriptCompiler* compiler, Ogre::AbstractNodeList& nodes)
{
    dropIn(compiler, nodes, nullptr);
}

#pragma once

#include <OgreScriptTranslator.h>

class Cubemap;

namespace Ogre
{
// Reads the "cubemap" object of a ".cubemap" script into a new cubemap of the compiler's resource group.
class CubemapTranslator : public ScriptTranslator
{
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;

private:
    void translateProperty(ScriptCompiler* compiler, PropertyAbstractNode* property);

    // The cubemap being read; the manager keeps it alive.
    ::Cubemap* cubemap = nullptr;
};
}

/*
 * Creates light-drawing operations and records them in a list that destruction drains: a deleted
 * operation erases its own entry through the `owningPass` set at creation, which is what ends the
 * loop.
 */
#include "Engine/DeferredShading/DeferredLightCompositionPass.h"

#include "Engine/DeferredShading/DeferredLightRenderOperation.h"

Ogre::CompositorInstance::RenderSystemOperation*
DeferredLightCompositionPass::createOperation(Ogre::CompositorInstance* instance, const Ogre::CompositionPass*)
{
    auto* operation = new DeferredLightRenderOperation(instance);
    operation->owningPass = this;
    operations.push_back(operation);
    return operation;
}

DeferredLightCompositionPass::~DeferredLightCompositionPass()
{
    // Each operation takes itself out of the list.
    while (!operations.empty())
        delete operations.back();
}

#pragma once

#include <OgreCompositorInstance.h>
#include <OgreCustomCompositionPass.h>

#include <vector>

class DeferredLightRenderOperation;

// The custom composition pass "DeferredLight" of the lighting compositor: makes one light-drawing
// operation per compositor instance and keeps the operations it made.
class DeferredLightCompositionPass : public Ogre::CustomCompositionPass
{
public:
    Ogre::CompositorInstance::RenderSystemOperation* createOperation(Ogre::CompositorInstance* instance,
                                                                     const Ogre::CompositionPass* pass) override;
    ~DeferredLightCompositionPass() override;

    // In creation order; an operation removes itself when it is destroyed.
    std::vector<DeferredLightRenderOperation*> operations;
};

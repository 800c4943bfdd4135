#include "Engine/DeferredShading/ShadowPassFilter.h"

#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <OgreBillboardChain.h>
#include <OgreBillboardSet.h>
#include <OgreEntity.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreSubEntity.h>

namespace
{
const Ogre::String shadowScheme = "DeferredShading/Shadows";
// Light volumes, gizmo geometry and the navigation mesh drawing carry exactly this value; other bits with it
// mean something else.
const Ogre::uint32 neverCastsShadowsFlags = 8;
const int mixedLightMode = 2;

bool castsShadowsAndIsNoHelper(const Ogre::MovableObject* object)
{
    return object && object->getCastShadows() && object->getQueryFlags() != neverCastsShadowsFlags;
}

// OGRE's section keeps its manual object in a protected member and offers no accessor.
struct SectionParent : Ogre::ManualObject::ManualObjectSection
{
    static const Ogre::ManualObject* of(const Ogre::ManualObject::ManualObjectSection* section)
    {
        return section->*(&SectionParent::mParent);
    }
};
}

ShadowPassFilter::ShadowPassFilter(Ogre::SceneManager* sceneManager)
    : sceneManager(sceneManager), queue(sceneManager->getRenderQueue())
{
    previous = queue->getRenderableListener();
    queue->setRenderableListener(this);
}

ShadowPassFilter::~ShadowPassFilter()
{
    // The queue it was installed on: while rendering is paused the scene manager swaps queues.
    queue->setRenderableListener(previous);
}

bool ShadowPassFilter::shadowSchemeActive()
{
    return Ogre::MaterialManager::getSingleton().getActiveScheme() == shadowScheme;
}

bool ShadowPassFilter::admits(const Ogre::Renderable* renderable, int shadowLightMode)
{
    if (const auto* subEntity = dynamic_cast<const Ogre::SubEntity*>(renderable))
    {
        const Ogre::Entity* entity = subEntity->getParent();
        if (!castsShadowsAndIsNoHelper(entity))
            return false;
        // Mixed lights redraw now and then, so only what never moves may be in their maps.
        if (shadowLightMode == mixedLightMode)
        {
            const GameObject* node = asGameObject(entity->getParentSceneNode());
            return node && node->lightmapStatic;
        }
        return true;
    }
    if (const auto* section = dynamic_cast<const Ogre::ManualObject::ManualObjectSection*>(renderable))
        return castsShadowsAndIsNoHelper(SectionParent::of(section));
    if (const auto* chain = dynamic_cast<const Ogre::BillboardChain*>(renderable))
        return castsShadowsAndIsNoHelper(chain);
    // Standalone sets and the sets of particle renderers alike.
    if (const auto* set = dynamic_cast<const Ogre::BillboardSet*>(renderable))
        return set->getCastShadows();
    return true;
}

bool ShadowPassFilter::renderableQueued(Ogre::Renderable* renderable, Ogre::uint8 groupId, Ogre::ushort priority,
                                        Ogre::Technique** technique, Ogre::RenderQueue* queue)
{
    if (shadowSchemeActive())
    {
        const EngineSceneManager* scene = asEngineSceneManager(sceneManager);
        if (!admits(renderable, scene ? scene->shadowLightMode : 0))
            return false;
    }
    return previous ? previous->renderableQueued(renderable, groupId, priority, technique, queue) : true;
}

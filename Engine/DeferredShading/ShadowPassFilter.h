#pragma once

#include <OgreRenderQueue.h>

// Keeps what must not cast shadows out of the shadow maps that the light pass draws itself (OGRE's own
// shadow technique is off, so OGRE does not restrict those renders to casters). While installed it refuses,
// in the scheme "DeferredShading/Shadows" only: non-casting entities, manual objects, billboard chains and
// billboard sets; entities, manual objects and chains of query flags exactly 8 (light volumes, gizmos, the
// navigation mesh drawing); and, while a mixed light draws, entities whose node is not lightmap-static.
// Any listener that was installed before keeps being asked about what this one admits.
class ShadowPassFilter : public Ogre::RenderQueue::RenderableListener
{
public:
    // Installs itself on the scene manager's current render queue until destroyed; the queue must outlive it.
    explicit ShadowPassFilter(Ogre::SceneManager* sceneManager);
    ~ShadowPassFilter() override;
    ShadowPassFilter(const ShadowPassFilter&) = delete;
    ShadowPassFilter& operator=(const ShadowPassFilter&) = delete;

    bool renderableQueued(Ogre::Renderable* renderable, Ogre::uint8 groupId, Ogre::ushort priority,
                          Ogre::Technique** technique, Ogre::RenderQueue* queue) override;

    // Whether the renderable may be drawn into a shadow map of a light of the given mode (2 is "Mixed").
    static bool admits(const Ogre::Renderable* renderable, int shadowLightMode);
    // True while OGRE's active material scheme is the shadow-map scheme.
    static bool shadowSchemeActive();

private:
    Ogre::SceneManager* sceneManager;
    Ogre::RenderQueue* queue;
    Ogre::RenderQueue::RenderableListener* previous = nullptr;
};

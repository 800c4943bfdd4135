#pragma once

#include <OgreRenderObjectListener.h>

// Gives the forward passes of the default scheme the light that lights each draw, its shadow maps and the
// shadow settings through uniforms of fixed names. OGRE tells its render-object listeners of every light
// iteration of a pass, with that iteration's lights, just before the iteration draws: the values and shadow maps
// set here are the iteration's own. The light's colours, position and attenuation are named auto constants.
class ForwardLightUniforms : public Ogre::RenderObjectListener
{
public:
    // Listens to the scene manager's draws until destroyed.
    explicit ForwardLightUniforms(Ogre::SceneManager* sceneManager);
    ~ForwardLightUniforms() override;
    ForwardLightUniforms(const ForwardLightUniforms&) = delete;
    ForwardLightUniforms& operator=(const ForwardLightUniforms&) = delete;

    void notifyRenderSingleObject(Ogre::Renderable* renderable, const Ogre::Pass* pass,
                                  const Ogre::AutoParamDataSource* source, const Ogre::LightList* lights,
                                  bool suppressRenderStateChanges) override;

private:
    Ogre::SceneManager* sceneManager;
};

// The renderer's type code (directional 0, spot 1, point 2) of the light that the deferred light pass drew
// last; passes of other schemes read it as "lightType".
extern int currentDeferredLightType;

#pragma once

#include <OgreSimpleRenderable.h>

// The full-screen quad of the deferred ambient pass, drawn with "DeferredShading/AmbientLight".
class AmbientLight : public Ogre::SimpleRenderable
{
public:
    // The material "DeferredShading/AmbientLight" must exist.
    AmbientLight();
    ~AmbientLight() override;

    // Loads the material again when it was unloaded.
    virtual const Ogre::MaterialPtr& getAmbientMaterial();
    void setupForCamera(Ogre::Camera* camera);
    void loadMaterial();

    Ogre::Real getBoundingRadius() const override;
    Ogre::Real getSquaredViewDepth(const Ogre::Camera* camera) const override;
    void getWorldTransforms(Ogre::Matrix4* transforms) const override;

private:
    Ogre::MaterialPtr material;
};

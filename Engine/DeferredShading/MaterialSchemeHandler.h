#pragma once

#include <OgreMaterialManager.h>

// Answers a scheme ("Default" or "Deferred") for a material that has no technique of that scheme: with its
// technique named after the scheme, else with a new empty technique, so that the material draws nothing there
// instead of falling back to its first technique. Stateless.
class MaterialSchemeHandler : public Ogre::MaterialManager::Listener
{
public:
    ~MaterialSchemeHandler() override = default;

    Ogre::Technique* handleSchemeNotFound(unsigned short schemeIndex, const Ogre::String& schemeName,
                                          Ogre::Material* originalMaterial, unsigned short lodIndex,
                                          const Ogre::Renderable* renderable) override;
};

#include "Engine/DeferredShading/MaterialSchemeHandler.h"

#include <OgreMaterial.h>
#include <OgreTechnique.h>

Ogre::Technique* MaterialSchemeHandler::handleSchemeNotFound(unsigned short, const Ogre::String& schemeName,
                                                             Ogre::Material* originalMaterial, unsigned short,
                                                             const Ogre::Renderable*)
{
    // A technique named after the scheme stands for it whatever its own scheme (a "Deferred" technique that was
    // left in another scheme, or the empty technique made the last time this material was asked).
    for (Ogre::Technique* technique : originalMaterial->getTechniques())
    {
        if (technique->getName() == schemeName)
            return technique;
    }
    Ogre::Technique* empty = originalMaterial->createTechnique();
    empty->setName(schemeName);
    empty->removeAllPasses();
    empty->setSchemeName(schemeName);
    return empty;
}

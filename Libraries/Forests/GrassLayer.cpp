#include "Libraries/Forests/GrassLayer.h"

#include <OgreException.h>
#include <OgreMaterialManager.h>

namespace Forests
{
void GrassLayer::setMaterialName(const std::string& name)
{
    if (material && material->getName() == name)
        return;
    Ogre::MaterialPtr found = Ogre::MaterialManager::getSingleton().getByName(name, "Assets");
    if (!found)
        OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "The specified grass material does not exist",
                    "GrassLayer::setMaterialName()");
    material = found;
    baseMaterial = found;
    shaderNeedsUpdate = true;
}

void GrassLayer::setMinimumSize(float width, float height)
{
    minWidth = width;
    minHeight = height;
}

void GrassLayer::setMaximumSize(float width, float height)
{
    maxWidth = width;
    maxHeight = height;
    shaderNeedsUpdate = true;
}

void GrassLayer::setAnimationEnabled(bool enabled)
{
    animate = enabled;
    shaderNeedsUpdate = true;
}

void GrassLayer::setSwayDistribution(float value)
{
    swayDistribution = value;
}

void GrassLayer::setSwayLength(float value)
{
    swayLength = value;
}

void GrassLayer::setSwaySpeed(float value)
{
    swaySpeed = value;
}

void GrassLayer::setDensity(float value)
{
    density = value;
}
}

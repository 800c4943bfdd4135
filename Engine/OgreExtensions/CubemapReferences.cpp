/*
 * Ties texture units to cubemaps from both sides: the unit's side holds a cubemap name, the
 * cubemap's side holds a link back to the unit. `setCubemap` changes both together and then shows
 * the cube texture, while `getCubemap` resolves the stored name through the material's group. Once
 * installed, a resolver does the same for references read from material scripts, and a resource
 * listener cuts the links of removed materials. Units are checked by walking their material,
 * because a link may outlast its unit.
 */
#include "Engine/OgreExtensions/CubemapReferences.h"

#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/OgreExtensions/MaterialScriptTranslators.h"

#include <OgreMaterial.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

namespace
{
// Deleting frame 0 moves the later frames down, so the same index is used until none is left.
void emptyFrames(Ogre::TextureUnitState* unit)
{
    while (unit->getNumFrames() > 0)
        unit->deleteFrameTextureName(0);
}

// A removed material may live on in other hands, but its units must not receive rebuilds any more.
class MaterialRemovalListener : public Ogre::ResourceGroupListener
{
public:
    void resourceRemove(const Ogre::ResourcePtr& resource) override
    {
        // The listener hears of resources of other types too; the creator check is what makes the
        // cast to `Material` below valid.
        CubemapManager* cubemaps = CubemapManager::getSingletonPtr();
        if (!resource || !cubemaps || resource->getCreator() != Ogre::MaterialManager::getSingletonPtr())
            return;
        const Ogre::Material* material = static_cast<const Ogre::Material*>(resource.get());
        // A material has no list of the cubemaps linked to its units, so every cubemap is asked.
        for (auto it = cubemaps->getResourceIterator(); it.hasMoreElements(); it.moveNext())
        {
            Cubemap* cubemap = static_cast<Cubemap*>(it.peekNextValue().get());
            // This getter returns null for a unit that no longer exists, so `materialOf` may
            // dereference what it gives.
            Ogre::TextureUnitState* unit = cubemap->getLinkedTextureUnit();
            if (unit && CubemapReferences::materialOf(unit) == material)
                cubemap->linkTextureUnit(nullptr);
        }
    }
};

MaterialRemovalListener removalListener;
// Keeps the listener from being added twice, and lets `uninstall` run more than once.
bool installed = false;
}

void CubemapReferences::setCubemap(Ogre::TextureUnitState* unit, const CubemapPtr& cubemap)
{
    if (!unit)
        return;
    // The previous cubemap is found through the unit's stored name, so this must happen before the
    // name is overwritten. Setting the same cubemap again unlinks it here and links it anew below.
    if (CubemapPtr previous = getCubemap(unit))
        previous->linkTextureUnit(nullptr);
    // Stored before the link is made, because a link counts only while the material holds the unit
    // under the cubemap's name. An empty name means no reference.
    MaterialExtensions::setTextureUnitCubemapName(unit, cubemap ? cubemap->getName() : Ogre::String());
    if (!cubemap)
    {
        emptyFrames(unit);
        return;
    }
    cubemap->linkTextureUnit(unit);
    showCubeTexture(unit, cubemap->getTexture());
}

// Null does not prove that the unit has no reference: it may hold the name of a cubemap that does
// not exist yet.
CubemapPtr CubemapReferences::getCubemap(const Ogre::TextureUnitState* unit)
{
    CubemapManager* cubemaps = CubemapManager::getSingletonPtr();
    const Ogre::Material* material = materialOf(unit);
    if (!cubemaps || !material)
        return CubemapPtr();
    const Ogre::String name = MaterialExtensions::getTextureUnitCubemapName(unit);
    return name.empty() ? CubemapPtr() : cubemaps->getByName(name, material->getGroup());
}

void CubemapReferences::showCubeTexture(Ogre::TextureUnitState* unit, const Ogre::TexturePtr& texture)
{
    if (!texture)
    {
        // The cube texture could not be made: nothing rather than a stale texture.
        emptyFrames(unit);
        return;
    }
    unit->setTexture(texture);
    // The unit's texture has changed, so its material must be compiled again; a loose unit has no
    // pass to tell.
    if (Ogre::Pass* pass = unit->getParent())
        pass->_notifyNeedsRecompile();
}

bool CubemapReferences::holdsReference(const Ogre::Material* material, const Ogre::TextureUnitState* unit,
                                       const Ogre::String& cubemapName)
{
    // The order matters: the name is asked for only once the unit is known to be among the
    // material's units, so a dangling pointer is not passed on.
    return holdsUnit(material, unit) && MaterialExtensions::getTextureUnitCubemapName(unit) == cubemapName;
}

// `material` is dereferenced and must be alive and not null; only `unit` may dangle.
bool CubemapReferences::holdsUnit(const Ogre::Material* material, const Ogre::TextureUnitState* unit)
{
    // Walked rather than dereferenced: the unit may have been destroyed while its material lives on.
    for (const Ogre::Technique* technique : material->getTechniques())
        for (const Ogre::Pass* pass : technique->getPasses())
            for (const Ogre::TextureUnitState* candidate : pass->getTextureUnitStates())
                if (candidate == unit)
                    return true;
    return false;
}

// Unlike `holdsUnit`, this dereferences the unit, so the unit must be null or alive.
Ogre::Material* CubemapReferences::materialOf(const Ogre::TextureUnitState* unit)
{
    Ogre::Pass* pass = unit ? unit->getParent() : nullptr;
    Ogre::Technique* technique = pass ? pass->getParent() : nullptr;
    return technique ? technique->getParent() : nullptr;
}

void CubemapReferences::install()
{
    if (installed)
        return;
    setCubemapReferenceResolver([](Ogre::TextureUnitState* unit, const Ogre::String& name, const Ogre::String& group) {
        CubemapManager* cubemaps = CubemapManager::getSingletonPtr();
        // Only looked up: the group's ".cubemap" scripts were compiled before its materials.
        CubemapPtr cubemap = cubemaps ? cubemaps->getByName(name, group) : CubemapPtr();
        if (cubemap)
        {
            setCubemap(unit, cubemap);
            return;
        }
        // A missing cubemap shows nothing, but the unit keeps its name: saving the material writes the
        // reference back, and the cubemap is found again once it exists.
        if (CubemapPtr previous = getCubemap(unit))
            previous->linkTextureUnit(nullptr);
        emptyFrames(unit);
        // Comes last, since `getCubemap` above still needs the old name to find the previous
        // cubemap.
        MaterialExtensions::setTextureUnitCubemapName(unit, name);
    });
    Ogre::ResourceGroupManager::getSingleton().addResourceGroupListener(&removalListener);
    installed = true;
}

void CubemapReferences::uninstall()
{
    if (!installed)
        return;
    setCubemapReferenceResolver(nullptr);
    // The resource group manager may already be gone, and the listener list with it.
    if (Ogre::ResourceGroupManager* groups = Ogre::ResourceGroupManager::getSingletonPtr())
        groups->removeResourceGroupListener(&removalListener);
    installed = false;
}

#include "Engine/OgreExtensions/Cubemap.h"

#include "Engine/OgreExtensions/CubemapReferences.h"
#include "Engine/OgreExtensions/MaterialExtensions.h"

#include <OgreHardwarePixelBuffer.h>
#include <OgreImage.h>
#include <OgreLogManager.h>
#include <OgreMaterial.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreTextureUnitState.h>

#include <algorithm>

namespace
{
const Ogre::uint PLACEHOLDER_SIZE = 32; // texels per side of the cube texture that stands for missing faces

// OGRE's cube face numbers: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z.
enum FaceSlot
{
    Front,
    Back,
    Left,
    Right,
    Up,
    Down,
    FaceCount
};
const size_t cubeFaceOf[FaceCount] = {4, 5, 1, 0, 2, 3};

void removeTexture(const Ogre::TexturePtr& texture)
{
    if (Ogre::TextureManager* textures = Ogre::TextureManager::getSingletonPtr())
        textures->remove(texture);
}
}

Cubemap::Cubemap(Ogre::ResourceManager* creator, const Ogre::String& name, Ogre::ResourceHandle handle,
                 const Ogre::String& group, bool isManual, Ogre::ManualResourceLoader* loader)
    : Ogre::Resource(creator, name, handle, group, isManual, loader)
{
    createParamDictionary("Cubemap");
}

Cubemap::~Cubemap()
{
    unload();
    // A face setter leaves the cubemap unloaded with its texture built; that texture must still leave the texture
    // manager, or a cubemap of the same name could never build again.
    dropCubeTexture();
}

void Cubemap::setTextureFront(const Ogre::String& name)
{
    setFace(frontName, name);
}

void Cubemap::setTextureBack(const Ogre::String& name)
{
    setFace(backName, name);
}

void Cubemap::setTextureLeft(const Ogre::String& name)
{
    setFace(leftName, name);
}

void Cubemap::setTextureRight(const Ogre::String& name)
{
    setFace(rightName, name);
}

void Cubemap::setTextureUp(const Ogre::String& name)
{
    setFace(upName, name);
}

void Cubemap::setTextureDown(const Ogre::String& name)
{
    setFace(downName, name);
}

void Cubemap::setFace(Ogre::String& face, const Ogre::String& name)
{
    face = name;
    unload();
    loadImpl();
}

Ogre::TexturePtr Cubemap::getTexture()
{
    if (!cubeTexture)
    {
        unload();
        loadImpl();
    }
    return cubeTexture;
}

Ogre::TextureUnitState* Cubemap::getLinkedTextureUnit() const
{
    if (!linkedUnit)
        return nullptr;
    std::shared_ptr<Ogre::Material> material = linkedMaterial.lock();
    if (material && CubemapReferences::holdsReference(material.get(), linkedUnit, getName()))
        return linkedUnit;
    if (material && !CubemapReferences::holdsUnit(material.get(), linkedUnit))
        MaterialExtensions::forgetTextureUnit(material.get(), linkedUnit);
    linkedUnit = nullptr;
    linkedMaterial.reset();
    return nullptr;
}

void Cubemap::linkTextureUnit(Ogre::TextureUnitState* unit)
{
    linkedUnit = nullptr;
    linkedMaterial.reset();
    Ogre::Material* owner = CubemapReferences::materialOf(unit);
    if (!owner)
        return;
    // Only a material the manager holds can be watched; a unit of any other one is never linked.
    Ogre::MaterialPtr managed = Ogre::MaterialManager::getSingleton().getByName(owner->getName(), owner->getGroup());
    if (managed.get() != owner)
        return;
    linkedUnit = unit;
    linkedMaterial = managed;
}

void Cubemap::loadImpl()
{
    Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
    dropCubeTexture();
    cubeTexture = createCubeTexture(PLACEHOLDER_SIZE, PLACEHOLDER_SIZE);

    const Ogre::String* names[FaceCount] = {&frontName, &backName, &leftName, &rightName, &upName, &downName};
    bool allNamed = true;
    for (const Ogre::String* name : names)
        allNamed = allNamed && !name->empty();

    if (allNamed)
    {
        Ogre::TexturePtr faces[FaceCount];
        // Faces that others had loaded (a material's units) stay; only what the build loaded for itself goes.
        bool ownLoad[FaceCount] = {};
        bool allLoaded = true;
        for (int slot = 0; slot < FaceCount; ++slot)
        {
            ownLoad[slot] = !textures.getByName(*names[slot], mGroup);
            try
            {
                faces[slot] = textures.load(*names[slot], mGroup, Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f,
                                            Ogre::PF_UNKNOWN, false);
            }
            catch (...)
            {
                // A face that cannot be found or decoded leaves the placeholder standing.
            }
            allLoaded = allLoaded && faces[slot];
        }

        if (allLoaded)
        {
            removeTexture(cubeTexture);
            // GL refuses cube faces that are not square (the texture would stay black), so a front face of
            // another shape gives its larger side to both.
            const Ogre::uint side = static_cast<Ogre::uint>(
                std::max(faces[Front]->getWidth(), faces[Front]->getHeight()));
            cubeTexture = createCubeTexture(side, side);
            if (cubeTexture)
            {
                for (int slot = 0; slot < FaceCount; ++slot)
                {
                    Ogre::Image image;
                    faces[slot]->convertToImage(image, false);
                    // The upload converts the pixel format and scales a face of another size.
                    cubeTexture->getBuffer(cubeFaceOf[slot], 0)->blitFromMemory(image.getPixelBox());
                }
            }
        }

        for (int slot = 0; slot < FaceCount; ++slot)
            if (faces[slot] && ownLoad[slot])
                removeTexture(faces[slot]);
    }

    if (Ogre::TextureUnitState* unit = getLinkedTextureUnit())
        CubemapReferences::showCubeTexture(unit, cubeTexture);
}

void Cubemap::unloadImpl()
{
    dropCubeTexture();
}

size_t Cubemap::calculateSize() const
{
    return frontName.size() + backName.size() + leftName.size() + rightName.size() + upName.size() + downName.size() +
           48;
}

void Cubemap::dropCubeTexture()
{
    if (!cubeTexture)
        return;
    removeTexture(cubeTexture);
    cubeTexture.reset();
}

Ogre::TexturePtr Cubemap::createCubeTexture(Ogre::uint width, Ogre::uint height)
{
    try
    {
        return Ogre::TextureManager::getSingleton().createManual(mName, mGroup, Ogre::TEX_TYPE_CUBE_MAP, width, height,
                                                                 1, 0, Ogre::PF_A8R8G8B8, Ogre::TU_DEFAULT, nullptr,
                                                                 false, 0, Ogre::BLANKSTRING);
    }
    catch (const Ogre::Exception& e)
    {
        // Another texture of this name (a texture asset, say) holds it: the cubemap shows nothing rather than
        // letting the exception out of a face setter.
        Ogre::LogManager::getSingleton().logError("Cubemap: cannot create the cube texture " + mName + ": " +
                                                  e.getDescription());
        return Ogre::TexturePtr();
    }
}

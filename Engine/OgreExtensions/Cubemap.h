#pragma once

#include <OgreResource.h>
#include <OgreTexture.h>

#include <memory>

namespace Ogre
{
class Material;
class TextureUnitState;
}

// A project asset naming six face textures, built into one cube texture of the cubemap's own name and group.
// Every face setter rebuilds the cube texture at once; the one linked texture unit receives each new build.
class Cubemap : public Ogre::Resource
{
public:
    enum UvType
    {
        SeparateUV = 0,
        CombinedUVW = 1
    };

    Cubemap(Ogre::ResourceManager* creator, const Ogre::String& name, Ogre::ResourceHandle handle,
            const Ogre::String& group, bool isManual = false, Ogre::ManualResourceLoader* loader = nullptr);
    ~Cubemap() override;

    void setTextureFront(const Ogre::String& name);
    void setTextureBack(const Ogre::String& name);
    void setTextureLeft(const Ogre::String& name);
    void setTextureRight(const Ogre::String& name);
    void setTextureUp(const Ogre::String& name);
    void setTextureDown(const Ogre::String& name);
    const Ogre::String& getTextureFront() const { return frontName; }
    const Ogre::String& getTextureBack() const { return backName; }
    const Ogre::String& getTextureLeft() const { return leftName; }
    const Ogre::String& getTextureRight() const { return rightName; }
    const Ogre::String& getTextureUp() const { return upName; }
    const Ogre::String& getTextureDown() const { return downName; }

    // Stored and written only; it does not change how the cube texture is built.
    void setUvType(int type) { uvType = type; }
    int getUvType() const { return uvType; }

    // The cube texture, built first when there is none (a 32 by 32 placeholder until all six faces load).
    Ogre::TexturePtr getTexture();

    // The unit that receives every rebuilt cube texture; null when none is linked or it no longer exists (the
    // link and the unit's stale reference are then dropped, so that a unit made later at the same address does
    // not inherit them).
    Ogre::TextureUnitState* getLinkedTextureUnit() const;
    // Links a unit of a material that the material manager holds; the material is watched so that the link
    // never outlives it. Null unlinks.
    void linkTextureUnit(Ogre::TextureUnitState* unit);

protected:
    void loadImpl() override;
    void unloadImpl() override;
    size_t calculateSize() const override;

private:
    void setFace(Ogre::String& face, const Ogre::String& name);
    void dropCubeTexture();
    Ogre::TexturePtr createCubeTexture(Ogre::uint width, Ogre::uint height);

    Ogre::String frontName;
    Ogre::String backName;
    Ogre::String leftName;
    Ogre::String rightName;
    Ogre::String upName;
    Ogre::String downName;
    Ogre::TexturePtr cubeTexture;
    int uvType = SeparateUV;
    // Not owned; trusted only while `linkedMaterial` lives and still holds the unit under this cubemap's name.
    mutable Ogre::TextureUnitState* linkedUnit = nullptr;
    mutable std::weak_ptr<Ogre::Material> linkedMaterial;
};

typedef Ogre::SharedPtr<Cubemap> CubemapPtr;

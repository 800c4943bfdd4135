#pragma once

#include "Editor/Inspector/PropertyEditor.h"

#include <OgreMaterial.h>
#include <OgreTexture.h>

#include <functional>

// The inspector panel of a material: the material's name and its file, and a small picture of the material on
// a box. The asset browser shows it for a selected ".material"; the entity inspector nests one per sub-entity,
// editing the sub-entity's material next to its source material. Main thread only.
class MaterialEditor2 : public PropertyEditor
{
public:
    MaterialEditor2();
    ~MaterialEditor2() override;

    // Marks the panel dirty: its rows are built again at the end of its current or next tree update.
    void updateEditor() override;
    // Takes both materials (the asset browser passes the same one twice), renders the preview first when
    // `preview` is set, and builds the rows.
    virtual void init(Ogre::MaterialPtr material, Ogre::MaterialPtr sourceMaterial, bool preview);
    // Takes both materials as `init` does, without building rows.
    void setMaterial(Ogre::MaterialPtr material, Ogre::MaterialPtr sourceMaterial);
    // Renders the edited material on a box into `previewImage`; the box and its scene go again at once.
    void updatePreview();
    // Gives everything that uses `changed` the material anew: every sub-entity of the scene but those on
    // "BaseWhite" gets a fresh instance of it, and a sky box drawn with it is set up again. `edited` is the
    // sub-entity's own material the entity inspector edits, or empty. Then the preview is rendered again.
    void reloadMaterial(Ogre::MaterialPtr edited, Ogre::MaterialPtr changed);

    const Ogre::MaterialPtr& getMaterial() const { return material; }
    const Ogre::MaterialPtr& getSourceMaterial() const { return sourceMaterial; }

    // Called after the material changed and after every rebuild of the rows.
    std::function<void()> onChange;
    // The picture `updatePreview` renders; made on its first call.
    Ogre::TexturePtr previewImage;
    bool dirty = false;

    static constexpr unsigned PREVIEW_SIZE = 128; // pixels along each edge of `previewImage`

private:
    void buildRows();
    void rebuildIfDirty();
    void notifyChanged();

    Ogre::MaterialPtr material;
    Ogre::MaterialPtr sourceMaterial;
};

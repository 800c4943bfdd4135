#pragma once

#include "Editor/Inspector/PropertyEditor.h"

class Property;
namespace Ogre
{
class Entity;
}

#include <OgreMaterial.h>
#include <OgreTexture.h>

#include <functional>
#include <set>
#include <string>

// What a row of the material panel changes: the materials as they were when the row was built, the pass of the
// file's material it belongs to (null on the top-level rows) and, on some rows, a unit, an index and a name.
struct MaterialRowData
{
    Ogre::MaterialPtr material;
    Ogre::MaterialPtr assetMaterial;
    Ogre::Pass* pass = nullptr;
    Ogre::TextureUnitState* textureUnit = nullptr;
    int index = 0;
    std::string name;
};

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

    // Writes the material back into its ".material" file in the assets folder, in place of its own block there; the
    // rest of the file stays as it is. A material from no file of the assets is left unwritten; a file that cannot
    // be written keeps the change in memory only, with a console line.
    static void saveMaterial(const Ogre::MaterialPtr& material);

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
    // The rendering type, the passes and each pass's render states.
    void buildMaterialRows();
    void addPassRows(Property* passes, int index, Ogre::Pass* edited);
    // Re-applies and saves the row's material after a change and, unless `rebuild` is false, rebuilds the rows.
    // Grass layers drawn with `changed` get it again by name; detail-mesh batches built from one of `users` are
    // built again with their fresh materials.
    void reapplyToVegetation(const Ogre::MaterialPtr& changed, const std::set<Ogre::Entity*>& users);
    void applyChange(const MaterialRowData& data, bool rebuild = true);
    void rebuildIfDirty();
    void notifyChanged();

    Ogre::MaterialPtr material;
    Ogre::MaterialPtr sourceMaterial;
};

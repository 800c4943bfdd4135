#pragma once

#include "Editor/Inspector/PropertyEditor.h"

class Property;
class PromptDialog;

#include <OgreMaterial.h>
#include <OgreGpuProgramParams.h>
#include <OgreTexture.h>

#include <functional>
#include <memory>
#include <vector>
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

    // Draws the rows, then the open prompt.
    void update() override;

    // The names of the pass's enabled defines in list order joined with "_"; empty when none is enabled.
    static std::string getDefinesSuffix(const Ogre::Pass* pass);
    // Gives every pass of every material that uses the define variant `variant` its base program `base` again and
    // removes the variant; the passes changed, once per program kind changed. Nothing when `variant` is no
    // variant the engine made.
    static std::vector<Ogre::Pass*> revertProgramVariant(const std::string& base, const std::string& variant);
    // The built-in vertex and fragment program pairs with the labels the shader rows show.
    struct ShaderPair
    {
        const char* label;
        const char* vertex;
        const char* fragment;
    };
    static const std::vector<ShaderPair>& builtinShaders();
    // What a shader row shows for the pass's program of that kind: a built-in pair's label, else the program's
    // name (a project program's path under the assets folder); empty without a program.
    static std::string programLabel(const Ogre::Pass* pass, bool vertex);

    // The text prompt of "Custom" defines; null while none is open.
    std::unique_ptr<PromptDialog> promptDialog;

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
    // Grass layers drawn with `changed` get it again by name; the batched copy that detail meshes draw with
    // takes the change in place.
    void reapplyToVegetation(const Ogre::MaterialPtr& changed);
    void addShaderRows(Property* passRow, const MaterialRowData& data);
    void addDefineRows(Property* passRow, const MaterialRowData& data);
    // The "Parameters" group: the uniforms of the live pass's programs that the engine does not bind itself.
    void addParameterRows(Property* passRow, const MaterialRowData& data, Ogre::Pass* live);
    void buildParameterRows(const Ogre::GpuProgramParametersSharedPtr& parameters,
                            const Ogre::GpuNamedConstants& constants, Property* parametersRow, Ogre::Pass* live,
                            const MaterialRowData& data);
    void addTextureUnitRows(Property* passRow, const MaterialRowData& data);
    void addTextureUnitRow(Property* units, const MaterialRowData& data, Ogre::TextureUnitState* unit);
    // Opens a prompt in place of any open one; `answer` gets a non-empty text after Ok only.
    void openPrompt(const std::string& title, const std::string& text, std::function<void(std::string)> answer);
    // Switches (or, with `remove`, removes) a define and rebuilds the variants that the change makes stale.
    void changeDefine(const MaterialRowData& data, const std::string& name, bool enabled, bool remove);
    // Re-applies and saves the row's material after a change and, unless `rebuild` is false, rebuilds the rows.
    void applyChange(const MaterialRowData& data, bool rebuild = true);
    // The path of a value that a drag changes at every step: `change` is made to the asset material and, in place,
    // to every copy the scene draws with (sub-entity instances, grass layers' shaded copies, the detail meshes'
    // batched copy), so that no copy is made anew; then the preview, the save and the change callback. For values
    // that change no program, unit list or pass list.
    void applyValueChange(const MaterialRowData& data, const std::function<void(Ogre::Material&)>& change);
    // The grass layers' shaded copies of `changed` and the detail meshes' batched copy of it.
    std::vector<Ogre::Material*> vegetationCopiesOf(const Ogre::MaterialPtr& changed) const;
    void rebuildIfDirty();
    void notifyChanged();

    Ogre::MaterialPtr material;
    Ogre::MaterialPtr sourceMaterial;
};

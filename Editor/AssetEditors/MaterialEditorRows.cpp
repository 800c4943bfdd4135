// The material panel's own rows: the rendering type, the passes and the render states of each pass.
#include "Editor/AssetEditors/MaterialEditor2.h"
#include "Editor/Shell/EditorIcons.h"

#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/Property.h"

#include <OgrePass.h>
#include <OgreTechnique.h>

#include <array>

namespace
{
// Both words serve twice: as the items of the "Rendering type" row and as the technique names
// written to the material. Changing one changes what is recognised in existing materials.
const char* const FORWARD = "Forward";
const char* const DEFERRED = "Deferred";

// The two factors are for recognising a pass's present blending, `type` is for setting it. They
// have to describe the same mode, or a chosen item would show as another one after the rebuild.
struct BlendItem
{
    const char* label;
    Ogre::SceneBlendFactor source;
    Ogre::SceneBlendFactor destination;
    Ogre::SceneBlendType type;
};
// The first item is also what every pair of factors not listed here shows.
const std::array<BlendItem, 5> BLEND_ITEMS = {{
    {"Transparent alpha", Ogre::SBF_SOURCE_ALPHA, Ogre::SBF_ONE_MINUS_SOURCE_ALPHA, Ogre::SBT_TRANSPARENT_ALPHA},
    {"Transparent color", Ogre::SBF_SOURCE_COLOUR, Ogre::SBF_ONE_MINUS_SOURCE_COLOUR, Ogre::SBT_TRANSPARENT_COLOUR},
    {"Add", Ogre::SBF_ONE, Ogre::SBF_ONE, Ogre::SBT_ADD},
    {"Modulate", Ogre::SBF_DEST_COLOUR, Ogre::SBF_ZERO, Ogre::SBT_MODULATE},
    {"Replace", Ogre::SBF_ONE, Ogre::SBF_ZERO, Ogre::SBT_REPLACE},
}};

// Both factors must match. One and zero pass over "Add", where only the source agrees, and give 4,
// "Replace".
int blendItemOf(const Ogre::Pass* pass)
{
    for (size_t i = 0; i < BLEND_ITEMS.size(); ++i)
    {
        if (pass->getSourceBlendFactor() == BLEND_ITEMS[i].source &&
            pass->getDestBlendFactor() == BLEND_ITEMS[i].destination)
            return static_cast<int>(i);
    }
    return 0;
}


// Where the pass stands now in its technique: an earlier move may have shifted it since the row was built.
int passPosition(const MaterialRowData& data)
{
    // Only pointers are compared, so a pass that has left the technique gives -1 without being
    // touched.
    Ogre::Technique* technique = data.assetMaterial->getTechnique(0);
    for (unsigned short i = 0; i < technique->getNumPasses(); ++i)
    {
        if (technique->getPass(i) == data.pass)
            return i;
    }
    return -1;
}

// Throws `std::bad_any_cast` on a row without `MaterialRowData`. The reference stays good only
// while the row and its data do.
const MaterialRowData& rowData(const Property* row)
{
    return std::any_cast<const MaterialRowData&>(row->userData);
}
}

// The scene is refreshed from the asset material first, then the file is written. The rebuild is
// only requested: `updateEditor` sets a mark, so the row whose callback is running, and a `data`
// reference into it, outlive this call.
void MaterialEditor2::applyChange(const MaterialRowData& data, bool rebuild)
{
    reloadMaterial(data.material, data.assetMaterial);
    saveMaterial(data.assetMaterial);
    if (rebuild)
        updateEditor();
}

void MaterialEditor2::buildMaterialRows()
{
    // Everything below takes technique 0 of both materials, so without one in each there are no
    // rows.
    if (material->getNumTechniques() == 0 || sourceMaterial->getNumTechniques() == 0)
        return;
    MaterialRowData top;
    top.material = material;
    top.assetMaterial = sourceMaterial;

    auto* renderingType = new PropComboBox(this, "Rendering type", {FORWARD, DEFERRED});
    // Any name other than "Forward", including an empty one, shows as "Deferred"; nothing is
    // written until the user chooses.
    renderingType->currentItem = material->getTechnique(0)->getName() == FORWARD ? 0 : 1;
    renderingType->userData = top;
    renderingType->setOnChangeCallback([this](Property* row, std::string item) {
        const MaterialRowData data = rowData(row);
        Ogre::Technique* technique = data.assetMaterial->getTechnique(0);
        technique->setName(item);
        // "Default" is the name of OGRE's standard material scheme, so a forward technique must
        // carry it to be picked in ordinary rendering. The other choice uses its own name as the
        // scheme.
        technique->setSchemeName(item == FORWARD ? "Default" : item);
        applyChange(data);
    });
    addProperty(renderingType);

    auto* passes = new Property(this, "Passes");
    passes->icon = EditorIcons::load("Icons/Inspector/passes.png");
    passes->userData = top;
    passes->showPopupButton = true;
    passes->setPopupButtonText("+");
    passes->setPopupButtonCallback([this](TreeNode* row) {
        MaterialRowData data = rowData(static_cast<Property*>(row));
        data.assetMaterial = sourceMaterial;
        // The new pass goes to the end of the file's material. The material in use takes it over
        // through `applyChange`, and the row for it appears with the rebuild.
        data.assetMaterial->getTechnique(0)->createPass();
        applyChange(data);
    });
    addProperty(passes);

    // The material in use decides how many passes show; a copy that the engine extended past the file's own
    // passes shows only the file's.
    Ogre::Technique* edited = sourceMaterial->getTechnique(0);
    // The smaller count also keeps the index valid on both sides, since `addPassRows` takes the
    // same position from the material in use. With three live passes and two in the file, two rows
    // are built.
    const unsigned short count = std::min(material->getTechnique(0)->getNumPasses(), edited->getNumPasses());
    for (unsigned short i = 0; i < count; ++i)
        addPassRows(passes, i, edited->getPass(i));
}

// The switches show and change `edited`, the file's pass, while the parameter rows read the pass
// at `index` of the material in use. `index` must therefore exist in both.
void MaterialEditor2::addPassRows(Property* passes, int index, Ogre::Pass* edited)
{
    MaterialRowData data;
    data.material = material;
    data.assetMaterial = sourceMaterial;
    data.pass = edited;

    auto* passRow = new Property(this, "Pass " + std::to_string(index));
    passRow->icon = EditorIcons::load("Icons/Inspector/pass.png");
    passRow->userData = data;
    passRow->setPopupMenu({"Move Up", "Move Down", "-", "Remove"}, [this](TreeNode* row, int item) {
        const MaterialRowData data = rowData(static_cast<Property*>(row));
        Ogre::Technique* technique = data.assetMaterial->getTechnique(0);
        // The position is looked up at the click instead of using `index`, which may be out of
        // date after an earlier move. A pass that is no longer there is left alone.
        const int k = passPosition(data);
        if (k < 0)
            return;
        // The first pass cannot move up and the last cannot move down; at those ends the order
        // stays as it is.
        if (item == 0 && k > 0)
            technique->movePass(k, k - 1);
        else if (item == 1 && k + 1 < technique->getNumPasses())
            technique->movePass(k, k + 1);
        else if (item == 2)
            technique->removePass(k); // the rows of the pass go with the rebuild, before any of them runs again
        applyChange(data);
    });

    auto* blending = new PropComboBox(this, "Blending mode", {});
    for (const BlendItem& item : BLEND_ITEMS)
        blending->items.push_back(item.label);
    blending->currentItem = blendItemOf(edited);
    blending->setOnChangeIndexCallback([this](Property* row, int item) {
        // The index goes straight into the array, so a combo box without a selection, or one past
        // the five items, has to stop here.
        if (item < 0 || item >= static_cast<int>(BLEND_ITEMS.size()))
            return;
        const MaterialRowData& data = rowData(row);
        data.pass->setSceneBlending(BLEND_ITEMS[item].type);
        applyChange(data);
    });

    auto* iteration = new PropComboBox(this, "Iteration", {"Once", "Once per light"});
    iteration->currentItem = edited->getIteratePerLight() ? 1 : 0;
    iteration->setOnChangeIndexCallback([this](Property* row, int item) {
        const MaterialRowData& data = rowData(row);
        // The second argument turns off the limit to one kind of light, so the pass runs for
        // lights of every type and the point type given last has no effect.
        data.pass->setIteratePerLight(item == 1, false, Ogre::Light::LT_POINT);
        applyChange(data);
    });

    // Ticked for either culling direction. Ticking the box sets clockwise, so a pass that culled
    // anticlockwise does not get that back by unticking and ticking again.
    auto* culling = new PropBool(this, "Backface culling", edited->getCullingMode() != Ogre::CULL_NONE);
    culling->setOnChangeCallback([this](Property* row, bool ticked) {
        const MaterialRowData& data = rowData(row);
        // Manual culling is OGRE's culling on the CPU, separate from the hardware mode. It is
        // switched off so that the mode set next alone decides which faces disappear.
        data.pass->setManualCullingMode(Ogre::MANUAL_CULL_NONE);
        data.pass->setCullingMode(ticked ? Ogre::CULL_CLOCKWISE : Ogre::CULL_NONE);
        applyChange(data);
    });

    using Setter = void (Ogre::Pass::*)(bool);
    // Builds a checkbox for a plain on/off state. The setter is a pointer to a member of
    // `Ogre::Pass` captured by value, and the pass it is called on comes from the row's data at
    // the time of the click.
    const auto passSwitch = [this](const char* label, bool value, Setter setter) {
        auto* row = new PropBool(this, label, value);
        row->setOnChangeCallback([this, setter](Property* changed, bool ticked) {
            const MaterialRowData& data = rowData(changed);
            (data.pass->*setter)(ticked);
            applyChange(data);
        });
        return row;
    };
    // The order here is the order in the panel. The callbacks above all depend on the row data
    // that the loop below hands out, so a new row belongs in this list.
    Property* rows[] = {
        blending,
        iteration,
        culling,
        passSwitch("Depth write", edited->getDepthWriteEnabled(), &Ogre::Pass::setDepthWriteEnabled),
        passSwitch("Depth check", edited->getDepthCheckEnabled(), &Ogre::Pass::setDepthCheckEnabled),
        passSwitch("Lighting", edited->getLightingEnabled(), &Ogre::Pass::setLightingEnabled),
    };
    for (Property* row : rows)
    {
        row->userData = data;
        passRow->addChild(row);
    }
    addShaderRows(passRow, data);
    addDefineRows(passRow, data);
    // The live pass supplies the uniform values, because its programs are the ones in use; the
    // other groups work from the file's pass in `data`.
    addParameterRows(passRow, data, material->getTechnique(0)->getPass(index));
    addTextureUnitRows(passRow, data);
    passes->addChild(passRow);
}

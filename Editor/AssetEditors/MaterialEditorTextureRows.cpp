// The material panel's "Texture units" group of a pass.
#include "Editor/AssetEditors/MaterialEditor2.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/Property.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/Cubemap.h"
#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/OgreExtensions/CubemapReferences.h"
#include "Engine/OgreExtensions/MaterialScriptWriter.h"

#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreTextureUnitState.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace
{
const char* const ASSETS = "Assets";
// Extensions the "File" row accepts for a drop. "cubemap" is the one that loads through
// CubemapManager; the others load as 2D textures.
const std::vector<std::string> FILE_KINDS = {"jpg", "png", "jpeg", "bmp", "psd", "tga", "gif",
                                             "pic", "ppm", "pgm", "hdr", "dds", "cubemap"};
// Runs parallel to FILTERS: the index chosen in a combo box is used directly there, so item 2,
// "Point", means FO_POINT. Both lists must be changed together.
const std::vector<std::string> FILTER_ITEMS = {"Anisotropic", "Linear", "Point", "None"};
const std::array<Ogre::FilterOptions, 4> FILTERS = {Ogre::FO_ANISOTROPIC, Ogre::FO_LINEAR, Ogre::FO_POINT,
                                                    Ogre::FO_NONE};

// Every row below with a callback stores its MaterialRowData first; without it the cast throws
// std::bad_any_cast.
const MaterialRowData& rowData(const TreeNode* row)
{
    return std::any_cast<const MaterialRowData&>(row->userData);
}

std::string lowerExtension(const std::string& path)
{
    std::string extension = FileSystemHelpers::getExtension(path);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can have in non-ASCII file names.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// A bound texture wins; the cubemap reference is asked only when there is none, and a unit with
// neither gives an empty string.
std::string shownTexture(const Ogre::TextureUnitState* unit)
{
    if (const Ogre::TexturePtr& texture = unit->_getTexturePtr())
        return texture->getName();
    if (const CubemapPtr cubemap = CubemapReferences::getCubemap(unit))
        return cubemap->getName();
    return std::string();
}

// The alias is deprecated in OGRE, and its script keyword with it; it is read only to keep it in step.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::string textureAlias(const Ogre::TextureUnitState* unit)
{
    return unit->getTextureNameAlias();
}

void setTextureAlias(Ogre::TextureUnitState* unit, const std::string& alias)
{
    unit->setTextureNameAlias(alias);
}
#pragma GCC diagnostic pop

// Returns true when the name must not be used, after logging the reason, so callers simply stop.
// The test asks whether the material serializer can write the name back, since the name ends up in
// the material file.
bool refusedUnitName(const std::string& name)
{
    if (MaterialScriptWriter::serializerWritesBack(name))
        return false;
    if (consoleWindow)
        consoleWindow->log("The texture unit name \"" + name + "\" cannot be used: it must be one word without "
                           "quotes or braces",
                           ConsoleWindow::Error);
    return true;
}
}

// Builds the group of texture units, with a "+" button that prompts for a name and appends an
// empty unit to the pass.
void MaterialEditor2::addTextureUnitRows(Property* passRow, const MaterialRowData& data)
{
    auto* units = new Property(this, "Texture units");
    units->userData = data;
    units->showPopupButton = true;
    units->setPopupButtonText("+");
    units->setPopupButtonCallback([this](TreeNode* row) {
        if (promptDialog)
            return; // an open prompt is finished first
        const MaterialRowData data = rowData(row);
        openPrompt("Add texture unit", "NewTextureUnit", [this, data](std::string name) {
            if (refusedUnitName(name))
                return;
            data.pass->createTextureUnitState()->setName(name);
            applyChange(data);
        });
    });
    for (Ogre::TextureUnitState* unit : data.pass->getTextureUnitStates())
        addTextureUnitRow(units, data, unit);
    passRow->addChild(units);
}

// Adds the row of one unit with its rename and remove menu. A unit that takes its texture by name
// also gets a file button, an anisotropy field and three filter boxes.
void MaterialEditor2::addTextureUnitRow(Property* units, const MaterialRowData& passData, Ogre::TextureUnitState* unit)
{
    MaterialRowData data = passData;
    data.textureUnit = unit;
    // The index is kept beside the pointer so that rename and remove can look the unit up again in
    // the pass and check that it is still in range.
    data.index = data.pass->getTextureUnitStateIndex(unit);

    auto* row = new Property(this, unit->getName());
    row->userData = data;
    row->setPopupMenu({"Rename", "Remove"}, [this](TreeNode* node, int item) {
        const MaterialRowData data = rowData(node);
        if (item == 0)
        {
            openPrompt("Rename texture unit", data.textureUnit->getName(), [this, data](std::string name) {
                // Units may have gone while the prompt was open, so the index is tested when the
                // answer comes: index 2 in a pass that now has two units is dropped without a
                // change.
                if (refusedUnitName(name) || data.index >= data.pass->getNumTextureUnitStates())
                    return;
                Ogre::TextureUnitState* renamed = data.pass->getTextureUnitState(data.index);
                // Has to be a copy: setName overwrites the unit's name, and the old one is still
                // needed for the alias test.
                const std::string oldName = renamed->getName();
                renamed->setName(name);
                // OGRE takes a unit's first name as its texture alias too, and a script that names an alias other
                // than the unit's own is written with "texture_alias": an alias that was only the old name follows.
                if (textureAlias(renamed) == oldName)
                    setTextureAlias(renamed, name);
                applyChange(data);
            });
        }
        else if (item == 1 && data.index < data.pass->getNumTextureUnitStates())
        {
            data.pass->removeTextureUnitState(data.index);
            applyChange(data);
        }
    });
    units->addChild(row);
    // Shadow and compositor units have no file to choose, so their row ends here; it was added
    // above and keeps its menu.
    if (unit->getContentType() != Ogre::TextureUnitState::CONTENT_NAMED)
        return;

    const std::string textureName = shownTexture(unit);
    auto* file = new PropButton(this, "File", textureName);
    // A name that came from a cubemap reference alone has no texture to preview, so the button
    // then shows only text.
    if (const Ogre::TexturePtr& texture = unit->_getTexturePtr())
        file->setImage(texture);
    file->userData = data;
    file->setSupportedFormats(FILE_KINDS);
    file->setOnDropCallback([this](TreeNode* target, TreeNode* dropped) {
        const MaterialRowData data = rowData(target);
        const std::string path = dropped->getPath();
        static_cast<PropButton*>(target)->text = path;
        const bool cubemap = lowerExtension(path) == "cubemap";
        // Loading is finished before the unit is looked up or changed, so an exception from either
        // loader leaves the unit as it was.
        try
        {
            CubemapPtr cube;
            Ogre::TexturePtr texture;
            if (cubemap)
                cube = CubemapManager::getSingleton().load(path, ASSETS);
            else
                texture = Ogre::TextureManager::getSingleton().load(path, ASSETS, Ogre::TEX_TYPE_2D,
                                                                    Ogre::MIP_DEFAULT, 1.0f);
            if (data.index < data.pass->getNumTextureUnitStates())
            {
                Ogre::TextureUnitState* unit = data.pass->getTextureUnitState(data.index);
                // Called for both kinds of file; for an ordinary texture cube is still null. For a
                // cubemap it is texture that is null, and setTexture is left out.
                CubemapReferences::setCubemap(unit, cube);
                if (!cubemap)
                    unit->setTexture(texture);
            }
        }
        catch (const Ogre::Exception& error)
        {
            // A file gone since the asset tree listed it: the unit keeps what it had.
            if (consoleWindow)
                consoleWindow->log("The texture " + path + " cannot be loaded: " + error.getDescription(),
                                   ConsoleWindow::Error);
        }
        // Reached after a failed load as well, because the OGRE exception ends in the handler
        // above.
        applyChange(data);
    });
    // Clicking shows the texture's file in the assets window. A unit without a bound texture does
    // nothing.
    file->setOnClickCallback([](Property* clicked) {
        const MaterialRowData& data = rowData(clicked);
        if (const Ogre::TexturePtr& texture = data.textureUnit->_getTexturePtr())
        {
            if (assetsWindow)
                assetsWindow->focusOnFile(texture->getName());
        }
    });

    auto* anisotropy = new PropInt(this, "Max anisotropy", static_cast<int>(unit->getTextureAnisotropy()));
    anisotropy->userData = data;
    anisotropy->setOnChangeCallback([this](Property* changed, int value) {
        const MaterialRowData& data = rowData(changed);
        // The edit is handed over as a function of a material, so the pass and unit are passed on
        // as indices: pointers would tie it to the one material this row was built from.
        const unsigned short passIndex = data.pass->getIndex();
        const unsigned short unitIndex = data.pass->getTextureUnitStateIndex(data.textureUnit);
        // Anisotropy starts at 1, so 0 or -3 becomes 1; the clamp also keeps a negative number
        // from turning into a huge unsigned one.
        const unsigned level = static_cast<unsigned>(std::max(value, 1));
        applyValueChange(data, [passIndex, unitIndex, level](Ogre::Material& edited) {
            Ogre::Technique* technique = edited.getTechnique(0);
            // The material given here may have fewer passes or units than the row's own, in which
            // case nothing is set. Only technique 0 is edited.
            Ogre::Pass* pass = passIndex < technique->getNumPasses() ? technique->getPass(passIndex) : nullptr;
            if (pass && unitIndex < pass->getNumTextureUnitStates())
                pass->getTextureUnitState(unitIndex)->setTextureAnisotropy(level);
        });
    });

    const std::array<std::pair<const char*, Ogre::FilterType>, 3> filterRows = {
        {{"Min filter", Ogre::FT_MIN}, {"Mag filter", Ogre::FT_MAG}, {"Mip filter", Ogre::FT_MIP}}};
    row->addChild(file);
    row->addChild(anisotropy);
    for (const auto& filterRow : filterRows)
    {
        auto* combo = new PropComboBox(this, filterRow.first, FILTER_ITEMS);
        const Ogre::FilterOptions current = unit->getTextureFiltering(filterRow.second);
        // The position in FILTERS is the item to show: FO_POINT gives 2. FILTERS holds all four
        // OGRE filter options, so the search finds a match.
        combo->currentItem = static_cast<int>(std::find(FILTERS.begin(), FILTERS.end(), current) - FILTERS.begin());
        combo->userData = data;
        // Copied out for the callback, which runs long after the loop and its local table are
        // gone.
        const Ogre::FilterType type = filterRow.second;
        combo->setOnChangeIndexCallback([this, type](Property* changed, int item) {
            if (item < 0 || item >= static_cast<int>(FILTERS.size()))
                return;
            const MaterialRowData& data = rowData(changed);
            data.textureUnit->setTextureFiltering(type, FILTERS[item]);
            applyChange(data);
        });
        row->addChild(combo);
    }
}

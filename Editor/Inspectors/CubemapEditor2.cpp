/*
 * Shows the six faces of a cubemap and turns a dropped image into a face that is saved
 * immediately. `init` builds the rows from a small table pairing a label, a getter and a drop
 * handler; the handlers all lead to `dropOnFace`, which differs between faces just by the getter
 * and setter it is given. That method changes row and cubemap first, then writes the file, and
 * puts both back if writing fails. Rebuilds wait for the end of the tree's update.
 */
#include "Editor/Inspectors/CubemapEditor2.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/OgreExtensions/CubemapSerializer.h"

CubemapEditor2::CubemapEditor2()
{
    // Runs after each tree update and returns at once unless `updateEditor` has set the flag.
    treeView->onEndUpdate = [this]() { rebuild(); };
}

CubemapEditor2::~CubemapEditor2()
{
    // Gives up this panel's share of the cubemap, which lives on while others hold it.
    cubemap.reset();
}

void CubemapEditor2::update()
{
    PropertyEditor::update();
}

void CubemapEditor2::updateEditor()
{
    dirty = true;
}

void CubemapEditor2::init(CubemapPtr edited)
{
    // The parameter is taken by value, so `init(cubemap)` from `rebuild` copies the pointer before
    // this move and the cubemap is never released midway.
    cubemap = std::move(edited);
    if (!cubemap)
        return;
    auto* group = new Property(this, cubemap->getName());
    // A face is one line of this table; label, getter and handler must name the same face, or a
    // drop would change a different face from the one shown.
    const struct
    {
        const char* label;
        Getter get;
        void (CubemapEditor2::*drop)(TreeNode*, TreeNode*);
    } faces[] = {{"Front", &Cubemap::getTextureFront, &CubemapEditor2::onDropFront},
                 {"Back", &Cubemap::getTextureBack, &CubemapEditor2::onDropBack},
                 {"Left", &Cubemap::getTextureLeft, &CubemapEditor2::onDropLeft},
                 {"Right", &Cubemap::getTextureRight, &CubemapEditor2::onDropRight},
                 {"Up", &Cubemap::getTextureUp, &CubemapEditor2::onDropUp},
                 {"Down", &Cubemap::getTextureDown, &CubemapEditor2::onDropDown}};
    for (const auto& face : faces)
    {
        auto* row = new PropString(this, face.label, ((*cubemap).*face.get)());
        row->readOnly = true;
        row->setSupportedFormats(imageExtensions);
        // Copied out of the table because the handler outlives it: `faces` is a local array that
        // is gone when init returns.
        const auto drop = face.drop;
        row->setOnDropCallback([this, drop](TreeNode* target, TreeNode* dropped) { (this->*drop)(target, dropped); });
        group->addChild(row);
    }
    addProperty(group);
}

void CubemapEditor2::rebuild()
{
    if (!dirty)
        return;
    // Cleared first, so a request that arrives during the build survives until the next update.
    dirty = false;
    const auto build = [this](PropertyEditor&) { init(cubemap); };
    // The window may be showing another editor; this panel then replaces its rows by itself and
    // leaves the window alone.
    if (inspectorWindow && inspectorWindow->currentEditor == this)
        inspectorWindow->rebuild(*this, build);
    else
    {
        removeAllProperties();
        init(cubemap);
    }
}

void CubemapEditor2::dropOnFace(TreeNode* row, TreeNode* dropped, Getter get, Setter set)
{
    if (!cubemap || !row || !dropped)
        return;
    // The row's path of names in the Assets tree is the image's asset path.
    const std::string path = assetsWindow && dropped->tree == assetsWindow->getTreeView()
                                 ? assetsWindow->assetPathOf(dropped)
                                 : CodePageHelpers::utf8ToAcp(dropped->getPath());
    // Taken as a copy, since the getter returns a reference to a string that the setter may
    // overwrite, and the old path is needed for going back.
    const std::string previous = ((*cubemap).*get)();
    // The cast is unchecked: it holds because `init` installs the drop handlers on PropString
    // rows.
    auto* face = static_cast<PropString*>(row);
    // Rows hold UTF-8 while the cubemap keeps the path in the ANSI code page, hence the conversion
    // here and again when the old value returns.
    face->setValue(CodePageHelpers::acpToUtf8(path));
    ((*cubemap).*set)(path);

    // The origin is relative to the assets folder, so the folder's path is put in front for
    // writing.
    const std::string file = cubemap->getOrigin();
    if (CubemapSerializer().exportCubemap(cubemap, assetsPath + file))
        return;
    // The file is what the project keeps: the cubemap in memory goes back to it rather than show a face that
    // the next start would not.
    ((*cubemap).*set)(previous);
    // Row and cubemap go back together, so the panel keeps showing what the cubemap holds.
    face->setValue(CodePageHelpers::acpToUtf8(previous));
    if (consoleWindow)
        consoleWindow->log("The cubemap " + file + " cannot be written, so its face stays " +
                               (previous.empty() ? std::string("empty") : "\"" + previous + "\""),
                           ConsoleWindow::Error);
}

void CubemapEditor2::onDropFront(TreeNode* row, TreeNode* dropped)
{
    dropOnFace(row, dropped, &Cubemap::getTextureFront, &Cubemap::setTextureFront);
}

void CubemapEditor2::onDropBack(TreeNode* row, TreeNode* dropped)
{
    dropOnFace(row, dropped, &Cubemap::getTextureBack, &Cubemap::setTextureBack);
}

void CubemapEditor2::onDropLeft(TreeNode* row, TreeNode* dropped)
{
    dropOnFace(row, dropped, &Cubemap::getTextureLeft, &Cubemap::setTextureLeft);
}

void CubemapEditor2::onDropRight(TreeNode* row, TreeNode* dropped)
{
    dropOnFace(row, dropped, &Cubemap::getTextureRight, &Cubemap::setTextureRight);
}

void CubemapEditor2::onDropUp(TreeNode* row, TreeNode* dropped)
{
    dropOnFace(row, dropped, &Cubemap::getTextureUp, &Cubemap::setTextureUp);
}

void CubemapEditor2::onDropDown(TreeNode* row, TreeNode* dropped)
{
    dropOnFace(row, dropped, &Cubemap::getTextureDown, &Cubemap::setTextureDown);
}

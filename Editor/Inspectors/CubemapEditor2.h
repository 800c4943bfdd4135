#pragma once

#include "Editor/Inspector/PropertyEditor.h"
#include "Engine/OgreExtensions/Cubemap.h"

#include <string>

class PropString;
class TreeNode;

// The inspector panel of a cubemap asset: its six face textures as read-only rows under a group named after the
// cubemap. An image row of the Assets window dropped on a face row becomes that face, and the ".cubemap" file is
// written at once; when it cannot be written the console says so and the cubemap keeps the face of its file.
// A rebuild asked for by `updateEditor` happens at the end of the tree's update. Main thread only.
class CubemapEditor2 : public PropertyEditor
{
public:
    CubemapEditor2();
    ~CubemapEditor2() override;

    void update() override;
    // Marks the panel dirty: its rows are built again at the end of its current or next tree update.
    void updateEditor() override;
    // Keeps the cubemap (releasing the previous one) and builds the rows; an empty pointer builds none.
    virtual void init(CubemapPtr edited);
    // The end-of-update callback: builds the rows again when dirty, keeping the open rows and the scroll.
    void rebuild();

    void onDropFront(TreeNode* row, TreeNode* dropped);
    void onDropBack(TreeNode* row, TreeNode* dropped);
    void onDropLeft(TreeNode* row, TreeNode* dropped);
    void onDropRight(TreeNode* row, TreeNode* dropped);
    void onDropUp(TreeNode* row, TreeNode* dropped);
    void onDropDown(TreeNode* row, TreeNode* dropped);

    bool dirty = false;
    CubemapPtr cubemap;

private:
    using Getter = const Ogre::String& (Cubemap::*)() const;
    using Setter = void (Cubemap::*)(const Ogre::String&);
    void dropOnFace(TreeNode* row, TreeNode* dropped, Getter get, Setter set);
};

#pragma once

#include <string>

// A row of the assets tree, as the tree's drag payload "DND_TreeView" carries it (a pointer to the row). The top
// row stands for the assets folder itself: its name is no part of any path.
class TreeNode
{
public:
    // The row keeps the parent pointer only; the parent must outlive it.
    TreeNode(std::string alias, TreeNode* parent);

    // The names from below the top row down to this one, joined with "/": the path relative to the assets folder.
    std::string getPath() const;
    const std::string& getAlias() const { return alias; }
    TreeNode* getParent() const { return parent; }

private:
    std::string alias;
    TreeNode* parent;
};

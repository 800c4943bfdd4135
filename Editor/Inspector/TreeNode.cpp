#include "Editor/Inspector/TreeNode.h"

#include <utility>

TreeNode::TreeNode(std::string alias, TreeNode* parent) : alias(std::move(alias)), parent(parent) {}

std::string TreeNode::getPath() const
{
    if (!parent)
        return "";
    const std::string above = parent->getPath();
    return above.empty() ? alias : above + "/" + alias;
}

#pragma once

#include "Editor/Inspector/InspectorPanel.h"
#include "Editor/Inspector/PropertyEditor.h"

#include <string>
#include <vector>

class PropString;

namespace Ogre
{
class SceneNode;
}

// The read-only panel of selected scene nodes, until each kind has its own inspector: for one node its name,
// its transform (following the node as it moves), its attached objects and its components; for several, how
// many. It names itself after the kind of the selection ("LightEditor"), under which its open rows are kept.
class ObjectSummaryEditor : public PropertyEditor
{
public:
    explicit ObjectSummaryEditor(InspectorPanel kind);

    // Builds the rows for the nodes; the panel remembers them by name, so a node deleted meanwhile is skipped.
    void init(const std::vector<Ogre::SceneNode*>& nodes);
    // Refreshes the transform texts from the node, then draws.
    void update() override;
    // Builds the rows again after the frame (components added, assets reloaded).
    void updateEditor() override;

    // The panel name of a kind: "ObjectEditor", "EntityEditor", "LightEditor" and so on.
    static std::string panelName(InspectorPanel kind);

    const InspectorPanel kind;

private:
    void buildRows();
    Ogre::SceneNode* findNode(const std::string& nodeName) const;

    std::vector<std::string> nodeNames;
    PropString* position = nullptr;
    PropString* rotation = nullptr;
    PropString* scale = nullptr;
};

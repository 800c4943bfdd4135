#pragma once

#include "Editor/Inspector/InspectorPanel.h"
#include "Editor/Inspector/ObjectEditor2.h"

#include <string>
#include <vector>

// The object panel of a selection of user-interface elements until
// that kind has its own inspector: the object rows, then a header row naming each object attached to the first
// node. It names itself after the kind ("LightEditor"), under which its open rows are kept.
class ObjectSummaryEditor : public ObjectEditor2
{
public:
    explicit ObjectSummaryEditor(InspectorPanel kind);

    void init(std::vector<Ogre::SceneNode*> nodes) override;

    // The panel name of a kind: "ObjectEditor", "EntityEditor", "LightEditor" and so on.
    static std::string panelName(InspectorPanel kind);

    const InspectorPanel kind;
};

// The panel the shell shows for a non-empty selection: the object panel, or that of the selection's kind.
ObjectEditor2* createObjectPanel(const std::vector<Ogre::SceneNode*>& selection);

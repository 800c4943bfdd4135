#pragma once

#include "Editor/SceneTools/RagdollBuilder.h"

#include <string>

// The "Create Ragdoll" window: eleven bone slots filled by dragging nodes from the hierarchy, the total mass, and
// Create, shown only while the slots are complete and distinct. The construction itself is `RagdollBuilder`'s.
class RagdollWindow
{
public:
    void show() { isOpen = true; }
    // Draws the window while it is open; once per frame inside the editor's interface.
    void update();

    // The first problem of the slots and the mass, empty when Create is offered.
    std::string validate() { return builder.validate(); }
    // Builds the ragdoll and redraws the selection's helpers; false while there is a problem.
    bool createRagdoll();

    bool isOpen = false;
    RagdollBuilder builder;

private:
    void drawSlot(int slot);
};

extern RagdollWindow* ragdollWindow;

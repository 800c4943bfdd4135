/*
 * Adds a canvas's scale mode and reference screen size below the object rows. Start values come
 * from the first node's canvas, and edits go through the canvas setters for the canvases in the
 * selection.
 */
#include "Editor/Inspectors/UICanvasEditor2.h"

#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspectors/FiniteValues.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspectors/UIElementEditor2.h"
#include "Editor/Shell/EditorIcons.h"
#include "Engine/GUI/UICanvas.h"

#include <algorithm>
#include <cstdint>

UICanvasEditor2::UICanvasEditor2()
{
    name = "UICanvasEditor";
}

void UICanvasEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ObjectEditor2::init(std::move(nodes));
    auto* first = sceneNodes.empty() || sceneNodes.front()->numAttachedObjects() == 0
                      ? nullptr
                      : dynamic_cast<UICanvas*>(sceneNodes.front()->getAttachedObject(0));
    if (!first)
        return;

    auto* group = new Property(this, "Canvas");
    group->icon = EditorIcons::load("Icons/Hierarchy/canvas.png");
    auto* mode = new PropComboBox(this, "Scale mode", {"Scale with screen size", "Adjust with screen size"});
    // Drops the default choice before the stored mode is looked up by name; -1 stands for no item.
    mode->currentItem = -1;
    mode->setCurrentItem(first->getScaleModeName());
    mode->setOnChangeCallback(
        [this](Property*, std::string text)
        { forEachUIObject<UICanvas>(sceneNodes, [&](UICanvas& canvas) { canvas.setScaleModeByName(text); }); });
    group->addChild(mode);

    auto* size = new PropVector2(this, "Reference screen size",
                                 Ogre::Vector2(float(first->referenceWidth), float(first->referenceHeight)));
    size->setOnChangeCallback(
        [this](Property* edited, Ogre::Vector2 value)
        {
            // This check must precede the conversion below: std::clamp lets a NaN through
            // unchanged, and turning a NaN into an integer is undefined.
            if (!acceptFinite(edited, value))
                return;
            // Clamped into what the canvas uses (below 1 stands for the viewport's size), which also keeps the
            // conversion defined, then truncated toward zero, as the field shows whole pixels.
            const auto pixels = [](float size)
            { return int32_t(std::clamp(size, 0.0f, float(UICanvas::maxReferenceSize))); };
            // Width and height are converted separately, so -5 and 0.9 both become 0 and select
            // the viewport's size for that side alone.
            forEachUIObject<UICanvas>(sceneNodes, [&](UICanvas& canvas)
                                      { canvas.setReferenceScreenSize(pixels(value.x), pixels(value.y)); });
        });
    group->addChild(size);
    addProperty(group);
}

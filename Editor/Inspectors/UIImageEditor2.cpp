/*
 * Adds a single image row below the common element rows. A dropped file goes through addFileRow to
 * the images in the selection.
 */
#include "Editor/Inspectors/UIImageEditor2.h"

#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Shell/EditorIcons.h"
#include "Engine/GUI/UIImage.h"

UIImageEditor2::UIImageEditor2()
{
    name = "UIImageEditor";
}

void UIImageEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    UIElementEditor2::init(std::move(nodes));
    auto* first = sceneNodes.empty() || sceneNodes.front()->numAttachedObjects() == 0
                      ? nullptr
                      : dynamic_cast<UIImage*>(sceneNodes.front()->getAttachedObject(0));
    if (!first)
        return;
    auto* group = new Property(this, "UI Image");
    group->icon = EditorIcons::load("Icons/Hierarchy/image.png");
    // An image without a texture shows an empty name, as the pointer may be null.
    const std::string shown = first->imageTexture ? first->imageTexture->getName() : std::string();
    group->addChild(addFileRow("Image", shown, uiImageExtensions(),
                               [this](const std::string& path)
                               {
                                   // Each image loads under its own guard, so a file that fails
                                   // for one is reported and the others still get their turn.
                                   forEachUIObject<UIImage>(sceneNodes, [&](UIImage& image)
                                                            { applyUITexture(path, [&] { image.setImage(path); }); });
                               }));
    addProperty(group);
}

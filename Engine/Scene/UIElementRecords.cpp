#include "Engine/Scene/UIElementRecords.h"
#include "Engine/Scene/RecordConversions.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIText.h"
#include "Engine/OgreExtensions/MovableObjectFactories.h"
#include "Engine/Scene/AssetPaths.h"

#include <OgreLogManager.h>
#include <OgreSceneManager.h>

namespace
{
// The asset's current path when the database knows its GUID, else the stored one; refused when it leaves the
// assets folder.
std::string assetPath(const std::string& guid, const std::string& stored)
{
    std::string path = ResourceMap::getPathByGuid(guid);
    if (path.empty())
        path = stored;
    return confineAssetPath(path);
}

std::string guidOf(const Ogre::TexturePtr& texture)
{
    if (!texture)
        return std::string();
    auto found = resourceGuids.find(texture.get());
    return found == resourceGuids.end() ? std::string() : found->second;
}

std::string nameOf(const Ogre::TexturePtr& texture)
{
    return texture ? texture->getName() : std::string();
}

void applyElement(UIElement& element, const SUIElement& record)
{
    element.alignment = record.alignment;
    element.setAnchor(Ogre::Vector2(record.anchor.x, record.anchor.y));
}

void captureElement(const UIElement& element, SUIElement& record)
{
    record.alignment = element.alignment;
    record.anchor = {element.anchor.x, element.anchor.y};
    record.size = {element.getSize().x, element.getSize().y};
    record.colorTint = toRecord(element.color);
}

UIEvent toEvent(const SUIEvent& record)
{
    UIEvent event;
    event.objectName = record.objectName;
    event.functionName = record.functionName;
    return event;
}

SUIEvent toRecord(const UIEvent& event)
{
    SUIEvent record;
    record.objectName = event.objectName;
    record.functionName = event.functionName;
    return record;
}

Ogre::MovableObject* createCanvas(const SUICanvas& record, Ogre::SceneManager* sceneManager, const std::string& name)
{
    auto existing = canvasRegistry.find(sceneManager);
    if (existing != canvasRegistry.end() && existing->second && existing->second->isAttached())
    {
        // The factory would hand back the attached canvas and OGRE would refuse to attach it again, ending the
        // whole load; the scene keeps its first canvas instead.
        if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
            log->logWarning("createUIElement: the scene already has a canvas; the canvas '" + record.name +
                            "' is skipped");
        return nullptr;
    }
    Ogre::SceneManager* previous = canvasSceneManager;
    canvasSceneManager = sceneManager;
    Ogre::MovableObject* object = nullptr;
    try
    {
        object = sceneManager->createMovableObject(name, UICanvas::MOVABLE_TYPE_NAME);
    }
    catch (...)
    {
        canvasSceneManager = previous;
        throw;
    }
    canvasSceneManager = previous;
    UICanvas* canvas = static_cast<UICanvas*>(object);
    canvas->setReferenceScreenSize(record.referenceWidth, record.referenceHeight);
    canvas->scaleMode = record.scaleMode;
    return canvas;
}

void setUpButton(UIButton& button, const SUIButton& record)
{
    applyElement(button, record);
    button.setNormalStateImage(assetPath(record.normalImageGuid, record.normalImage));
    button.setHoverStateImage(assetPath(record.hoverImageGuid, record.hoverImage));
    button.setPressedStateImage(assetPath(record.pressedImageGuid, record.pressedImage));
    button.setDisabledStateImage(assetPath(record.disabledImageGuid, record.disabledImage));
    // Storing a state colour refreshes the shown colour through the tint.
    button.normalColor = toOgre(record.normalColor);
    button.setColor(button.color);
    button.hoverColor = toOgre(record.hoverColor);
    button.pressedColor = toOgre(record.pressedColor);
    button.disabledColor = toOgre(record.disabledColor);
    button.setColor(button.color);
    button.setColor(toOgre(record.colorTint));
    button.setSize(Ogre::Vector2(record.size.x, record.size.y));
    button.setInteractable(record.interactable);
    button.pointerDownEvent = toEvent(record.onPointerDown);
    button.pointerUpEvent = toEvent(record.onPointerUp);
}

void setUpText(UIText& text, const SUIText& record)
{
    const std::string font = assetPath(record.fontGuid, record.font);
    applyElement(text, record);
    text.setFont(font);
    if (text.fontGuid.empty() && !font.empty())
        text.fontGuid = ResourceMap::getGuidByPath(font);
    text.setColor(toOgre(record.color));
    text.setText(record.text);
    text.setFontSize(record.textSize);
    text.setSize(Ogre::Vector2(record.size.x, record.size.y));
    text.setVerticalAlignment(record.verticalAlignment);
    text.setHorizontalAlignment(record.horizontalAlignment);
}

void setUpImage(UIImage& image, const SUIImage& record)
{
    const std::string path = assetPath(record.imageGuid, record.image);
    applyElement(image, record);
    image.setImage(path);
    image.setColor(toOgre(record.colorTint));
    image.setSize(Ogre::Vector2(record.size.x, record.size.y));
}

template <class Object, class Record>
Ogre::MovableObject* createWidget(const Record& record, Ogre::SceneManager* sceneManager, const std::string& name,
                                  void (*setUp)(Object&, const Record&))
{
    Ogre::MovableObject* object = sceneManager->createMovableObject(name, Object::MOVABLE_TYPE_NAME);
    try
    {
        setUp(*static_cast<Object*>(object), record);
    }
    catch (...)
    {
        // An image that cannot be loaded ends the load; the unattached widget would otherwise block its name.
        sceneManager->destroyMovableObject(object);
        throw;
    }
    return object;
}
}

Ogre::MovableObject* createUIElement(const SSceneNode& node, Ogre::SceneManager* sceneManager,
                                     const std::string& name)
{
    switch (node.objectType)
    {
    case SceneObjectType::Canvas:
        return createCanvas(static_cast<const SUICanvas&>(node), sceneManager, name);
    case SceneObjectType::Button:
        return createWidget<UIButton, SUIButton>(static_cast<const SUIButton&>(node), sceneManager, name,
                                                 setUpButton);
    case SceneObjectType::Text:
        return createWidget<UIText, SUIText>(static_cast<const SUIText&>(node), sceneManager, name, setUpText);
    case SceneObjectType::Image:
        return createWidget<UIImage, SUIImage>(static_cast<const SUIImage&>(node), sceneManager, name, setUpImage);
    default:
        return nullptr;
    }
}

void captureUIElement(Ogre::MovableObject* object, SSceneNode& node)
{
    if (!object)
        return;
    const Ogre::String& type = object->getMovableType();
    if (node.objectType == SceneObjectType::Canvas && type == UICanvas::MOVABLE_TYPE_NAME)
    {
        const UICanvas& canvas = *static_cast<const UICanvas*>(object);
        SUICanvas& record = static_cast<SUICanvas&>(node);
        record.referenceWidth = canvas.referenceWidth;
        record.referenceHeight = canvas.referenceHeight;
        record.scaleMode = canvas.scaleMode;
    }
    else if (node.objectType == SceneObjectType::Button && type == UIButton::MOVABLE_TYPE_NAME)
    {
        const UIButton& button = *static_cast<const UIButton*>(object);
        SUIButton& record = static_cast<SUIButton&>(node);
        captureElement(button, record);
        record.normalImage = nameOf(button.normalTexture);
        record.hoverImage = nameOf(button.hoverTexture);
        record.pressedImage = nameOf(button.pressedTexture);
        record.disabledImage = nameOf(button.disabledTexture);
        record.normalImageGuid = guidOf(button.normalTexture);
        record.hoverImageGuid = guidOf(button.hoverTexture);
        record.pressedImageGuid = guidOf(button.pressedTexture);
        record.disabledImageGuid = guidOf(button.disabledTexture);
        record.normalColor = toRecord(button.normalColor);
        record.hoverColor = toRecord(button.hoverColor);
        record.pressedColor = toRecord(button.pressedColor);
        record.disabledColor = toRecord(button.disabledColor);
        record.interactable = button.interactable;
        record.onPointerDown = toRecord(button.pointerDownEvent);
        record.onPointerUp = toRecord(button.pointerUpEvent);
    }
    else if (node.objectType == SceneObjectType::Text && type == UIText::MOVABLE_TYPE_NAME)
    {
        const UIText& text = *static_cast<const UIText*>(object);
        SUIText& record = static_cast<SUIText&>(node);
        record.alignment = text.alignment;
        record.anchor = {text.anchor.x, text.anchor.y};
        record.size = {text.getSize().x, text.getSize().y};
        // A text's tint is its colour; the record's own tint stays white.
        record.color = toRecord(text.color);
        record.font = text.fontName;
        record.fontGuid = text.fontGuid;
        record.text = text.text;
        record.textSize = text.getFontSize();
        record.verticalAlignment = text.verticalAlignment;
        record.horizontalAlignment = text.horizontalAlignment;
    }
    else if (node.objectType == SceneObjectType::Image && type == UIImage::MOVABLE_TYPE_NAME)
    {
        const UIImage& image = *static_cast<const UIImage*>(object);
        SUIImage& record = static_cast<SUIImage&>(node);
        captureElement(image, record);
        record.image = image.textureName;
        record.imageGuid = guidOf(image.imageTexture);
    }
}

/*
 * Turns saved user-interface records into live OGRE objects and reads those objects back into
 * records. Loading starts in createUIElement, which picks a path by object type: widgets share
 * createWidget and differ in the set-up function they pass, while a canvas is built separately
 * with the global canvasSceneManager set around its creation. Saving goes through
 * captureUIElement, which copies the live values back. The two directions share the map kept under
 * MISSING_TEXTURES_KEY: a failed load records the texture's path and GUID there, and a save takes
 * them from it when the live texture is null.
 */
#include "Engine/Scene/UIElementRecords.h"
#include "Engine/Scene/RecordConversions.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Services/Engine.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIText.h"
#include "Engine/OgreExtensions/MovableObjectFactories.h"
#include "Engine/Scene/AssetPaths.h"

#include <OgreException.h>
#include <OgreLogManager.h>
#include <OgreSceneManager.h>

#include <map>
#include <utility>

namespace
{
// The asset's current path when the database knows its GUID, else the stored one; refused when it leaves the
// assets folder.
std::string assetPath(const std::string& guid, const std::string& stored)
{
    // The GUID is tried first so that a file that was moved is still found: if the database maps
    // it to "ui/new.png" and the record says "ui/old.png", the result is "ui/new.png".
    std::string path = ResourceMap::getPathByGuid(guid);
    if (path.empty())
        path = stored;
    // The check covers whichever path was chosen, so one from the database is confined just like
    // one from the record.
    return confineAssetPath(path);
}

// Textures of a widget whose files could not be loaded, by role ("image", "normal", ...): the stored path and
// GUID, kept on the widget so that a save writes them back until the widget gets a texture for that role.
const Ogre::String& MISSING_TEXTURES_KEY = UIElement::MISSING_TEXTURES_KEY;
using MissingTextures = std::map<std::string, std::pair<std::string, std::string>>;

// Loads one texture of a widget; a file that is missing or unreadable leaves the widget without that texture,
// keeps the record's path and GUID and is reported, so the scene opens with the rest of its objects.
template <class Load>
void loadTexture(Ogre::MovableObject& widget, const SSceneNode& record, const char* role, const std::string& stored,
                 const std::string& guid, Load load)
{
    // Resolved outside the try block because the handler needs the path for its message.
    const std::string path = assetPath(guid, stored);
    // Only Ogre::Exception is absorbed. Any other exception passes on to createWidget, which
    // destroys the widget and rethrows.
    try
    {
        load(path);
    }
    catch (const Ogre::Exception& error)
    {
        engine.report(Engine::ReportWarning, "The texture \"" + path + "\" of the UI element \"" + record.name +
                                                 "\" cannot be loaded (" + error.getDescription() +
                                                 "); the element shows none and keeps it as it was saved");
        Ogre::UserObjectBindings& bindings = widget.getUserObjectBindings();
        MissingTextures missing;
        // The pointer form of any_cast gives null when nothing of this type is stored, so the
        // first failure starts from an empty map. Later failures extend a copy: a button that lost
        // "normal" and then "hover" ends with both entries.
        if (const auto* known = Ogre::any_cast<MissingTextures>(&bindings.getUserAny(MISSING_TEXTURES_KEY)))
            missing = *known;
        // Keeps the record's own path and GUID, not the resolved path, so that a save reproduces
        // the reference as it was.
        missing[role] = {stored, guid};
        bindings.setUserAny(MISSING_TEXTURES_KEY, Ogre::Any(missing));
    }
}

// What to save for one texture role: the live texture, else the record it was loaded from when it was missing.
void captureTexture(const Ogre::MovableObject& widget, const char* role, const Ogre::TexturePtr& texture,
                    std::string& path, std::string& guid)
{
    // A live texture wins: the caller has already filled path and guid from it, and they stay
    // untouched even if the map still has an entry for the role.
    if (texture)
        return;
    // Null when no texture of this widget failed to load; the caller's values then stand, for
    // example empty ones for a button state without an image.
    const auto* missing =
        Ogre::any_cast<MissingTextures>(&widget.getUserObjectBindings().getUserAny(MISSING_TEXTURES_KEY));
    if (!missing || !missing->count(role))
        return;
    path = missing->at(role).first;
    guid = missing->at(role).second;
}

// GUIDs are looked up by the texture's address, not its name. A null texture or one that is not
// registered gives an empty string.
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

// Applies only the placement. Size and colour are left to the set-up functions, which set them
// after the textures or the font.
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
    // An entry that is null or not attached does not count as the scene's canvas, so creation goes
    // ahead in that case.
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
    // The global names this scene manager only during the creation. It is put back on the normal
    // and on the exception path, since a creation that threw would otherwise leave it changed for
    // later code.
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

// Works in a fixed order: placement, the four state images, the state colours, tint, size, and the
// interactable flag near the end.
void setUpButton(UIButton& button, const SUIButton& record)
{
    applyElement(button, record);
    // The role names here must match those that captureUIElement passes to captureTexture; with a
    // different spelling the saved reference of a missing image would not be found. Each role
    // loads on its own, so a missing hover image does not stop the pressed one.
    loadTexture(button, record, "normal", record.normalImage, record.normalImageGuid,
                [&](const std::string& path) { button.setNormalStateImage(path); });
    loadTexture(button, record, "hover", record.hoverImage, record.hoverImageGuid,
                [&](const std::string& path) { button.setHoverStateImage(path); });
    loadTexture(button, record, "pressed", record.pressedImage, record.pressedImageGuid,
                [&](const std::string& path) { button.setPressedStateImage(path); });
    loadTexture(button, record, "disabled", record.disabledImage, record.disabledImageGuid,
                [&](const std::string& path) { button.setDisabledStateImage(path); });
    // Storing a state colour refreshes the shown colour through the tint.
    button.normalColor = toOgre(record.normalColor);
    // Passes the current tint back in unchanged; the call is made for its refresh, not for a new
    // value.
    button.setColor(button.color);
    button.hoverColor = toOgre(record.hoverColor);
    button.pressedColor = toOgre(record.pressedColor);
    button.disabledColor = toOgre(record.disabledColor);
    button.setColor(button.color);
    // The record's tint comes after the refreshes, which only repeated the tint the button already
    // had.
    button.setColor(toOgre(record.colorTint));
    // Set after the images, so the record's size has the last word should loading an image change
    // it.
    button.setSize(Ogre::Vector2(record.size.x, record.size.y));
    // By now the state images and colours are stored, so a button saved as not interactable
    // already has its disabled look available.
    button.setInteractable(record.interactable);
    button.pointerDownEvent = toEvent(record.onPointerDown);
    button.pointerUpEvent = toEvent(record.onPointerUp);
}

void setUpText(UIText& text, const SUIText& record)
{
    const std::string font = assetPath(record.fontGuid, record.font);
    applyElement(text, record);
    text.setFont(font);
    // A font failure is recognised by the null font after setFont, unlike textures, whose failure
    // arrives as an exception. An empty path means that no font is to be reported.
    if (!font.empty() && !text.font)
        engine.report(Engine::ReportWarning, "The font \"" + font + "\" of the UI element \"" + record.name +
                                                 "\" could not be loaded; the text is shown without it");
    // Records older than class version 2 carry no font GUID. Unless the text already has one by
    // now, it is looked up from the path, so that the next save includes it.
    if (text.fontGuid.empty() && !font.empty())
        text.fontGuid = ResourceMap::getGuidByPath(font);
    // Uses the text's own colour; the inherited colorTint is not applied to texts.
    text.setColor(toOgre(record.color));
    text.setText(record.text);
    text.setFontSize(record.textSize);
    text.setSize(Ogre::Vector2(record.size.x, record.size.y));
    text.setVerticalAlignment(record.verticalAlignment);
    text.setHorizontalAlignment(record.horizontalAlignment);
}

void setUpImage(UIImage& image, const SUIImage& record)
{
    applyElement(image, record);
    loadTexture(image, record, "image", record.image, record.imageGuid,
                [&](const std::string& path) { image.setImage(path); });
    image.setColor(toOgre(record.colorTint));
    image.setSize(Ogre::Vector2(record.size.x, record.size.y));
}

// Object and Record must belong together, because setUp receives both by their concrete types. The
// cast to Object relies on the object having been created under Object's own type name.
template <class Object, class Record>
Ogre::MovableObject* createWidget(const Record& record, Ogre::SceneManager* sceneManager, const std::string& name,
                                  void (*setUp)(Object&, const Record&))
{
    // Outside the try block: if the creation itself throws, there is no object to destroy.
    Ogre::MovableObject* object = sceneManager->createMovableObject(name, Object::MOVABLE_TYPE_NAME);
    try
    {
        setUp(*static_cast<Object*>(object), record);
    }
    catch (...)
    {
        // A widget that cannot be set up ends the load; the unattached widget would otherwise block its name.
        sceneManager->destroyMovableObject(object);
        throw;
    }
    return object;
}
}

Ogre::MovableObject* createUIElement(const SSceneNode& node, Ogre::SceneManager* sceneManager,
                                     const std::string& name)
{
    // The casts below are unchecked, so objectType must name the record's real type. Callers have
    // to expect null, both from the default case and from createCanvas.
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
    // Both tests are needed in each branch: objectType justifies the cast of the record, the
    // movable type that of the object. A Button record given an image object matches no branch and
    // keeps its values.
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
        // Names and GUIDs come from the live textures first, and captureTexture then fills in the
        // missing ones. If "ui/hover.png" failed to load, nameOf gives an empty string here and
        // the later call restores the path with its GUID.
        record.normalImage = nameOf(button.normalTexture);
        record.hoverImage = nameOf(button.hoverTexture);
        record.pressedImage = nameOf(button.pressedTexture);
        record.disabledImage = nameOf(button.disabledTexture);
        record.normalImageGuid = guidOf(button.normalTexture);
        record.hoverImageGuid = guidOf(button.hoverTexture);
        record.pressedImageGuid = guidOf(button.pressedTexture);
        record.disabledImageGuid = guidOf(button.disabledTexture);
        captureTexture(button, "normal", button.normalTexture, record.normalImage, record.normalImageGuid);
        captureTexture(button, "hover", button.hoverTexture, record.hoverImage, record.hoverImageGuid);
        captureTexture(button, "pressed", button.pressedTexture, record.pressedImage, record.pressedImageGuid);
        captureTexture(button, "disabled", button.disabledTexture, record.disabledImage, record.disabledImageGuid);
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
        // Copied member by member because captureElement would also write the text's colour into
        // colorTint.
        record.alignment = text.alignment;
        record.anchor = {text.anchor.x, text.anchor.y};
        record.size = {text.getSize().x, text.getSize().y};
        // A text's tint is its colour; the record's own tint stays white.
        record.color = toRecord(text.color);
        // Taken from the text's own fields rather than from the font object, so a font that did
        // not load needs no entry in the missing map.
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
        // The name comes from the image's own field, not from its texture. With a null texture,
        // captureTexture replaces it only if the load had failed and left an entry.
        record.image = image.textureName;
        record.imageGuid = guidOf(image.imageTexture);
        captureTexture(image, "image", image.imageTexture, record.image, record.imageGuid);
    }
}

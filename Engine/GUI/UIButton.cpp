/*
 * Turns mouse input into the looks and script calls of a clickable widget, and draws it. In the
 * editor the constructor makes a material and a quad that the scene renders; otherwise it
 * registers mouse callbacks that move the button between its states. A state change goes through
 * show() or setInteractable(), which set currentTexture, currentColor and shownState.
 * renderQueueStarted() later combines these with the layout cached by UIElement and hands the quad
 * to the UI manager.
 */
#include "Engine/GUI/UIButton.h"

#include "Engine/Core/InputManager.h"
#include "Engine/GUI/UIManager.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreTextureManager.h>

const Ogre::String UIButton::MOVABLE_TYPE_NAME = "UIButton";

namespace
{
Ogre::TexturePtr loadTexture(const Ogre::String& name)
{
    return Ogre::TextureManager::getSingleton().load(name, "Assets", Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f,
                                                     Ogre::PF_UNKNOWN, false);
}
}

UIButton::UIButton(const Ogre::String& name) : UIElement(name)
{
    if (engine.runMode == Engine::EditorMode)
    {
        // Without OGRE's material manager this yields an empty pointer, and rebuild() then returns
        // at once.
        material = createWidgetMaterial();
        rebuild();
    }
    else if (engine.inputManager)
    {
        // Registered after the base's, so the pointer position is stored before the button reads it.
        buttonDownCallback = int64_t(engine.inputManager->registerMouseButtonPressedCallback(
            [this](InputManager::MouseButton button, int32_t, int32_t) { onButtonDown(int32_t(button)); }));
        buttonUpCallback = int64_t(engine.inputManager->registerMouseButtonReleasedCallback(
            [this](InputManager::MouseButton button, int32_t, int32_t) { onButtonUp(int32_t(button)); }));
        buttonMoveCallback =
            int64_t(engine.inputManager->registerMouseMovedCallback([this](int32_t, int32_t) { onButtonMove(); }));
    }
    // The base constructor makes no twin, so the managed class is chosen here; createTwin()
    // ignores further calls once a twin exists.
    createTwin(buttonClass);
}

UIButton::~UIButton()
{
    // The callbacks capture this, so they must be gone before the button is. An id of -1 means
    // that nothing was registered, as in the editor.
    if (engine.inputManager)
    {
        if (buttonDownCallback >= 0)
            engine.inputManager->unregisterMouseButtonPressedCallback(size_t(buttonDownCallback));
        if (buttonUpCallback >= 0)
            engine.inputManager->unregisterMouseButtonReleasedCallback(size_t(buttonUpCallback));
        if (buttonMoveCallback >= 0)
            engine.inputManager->unregisterMouseMovedCallback(size_t(buttonMoveCallback));
    }
    if (material)
    {
        // The material manager holds its own reference, so the material would outlive the button
        // without the removal.
        material->unload();
        Ogre::MaterialManager::getSingleton().remove(material->getHandle());
    }
}

const Ogre::String& UIButton::getMovableType() const
{
    return MOVABLE_TYPE_NAME;
}

void UIButton::setTexture(const Ogre::String& textureName)
{
    if (textureName.empty())
        return;
    currentTexture = loadTexture(textureName);
    currentTextureName = textureName;
    // Does nothing in runtime mode, where material is empty; there the next render queue pass
    // picks up currentTexture.
    setMaterialTexture(material, currentTexture);
}

void UIButton::setNormalStateImage(const Ogre::String& textureName)
{
    if (textureName.empty())
        return;
    normalTexture = loadTexture(textureName);
    if (normalTexture && !currentTexture)
        setTexture(normalTexture->getName());
}

void UIButton::setHoverStateImage(const Ogre::String& textureName)
{
    if (!textureName.empty())
        hoverTexture = loadTexture(textureName);
}

void UIButton::setPressedStateImage(const Ogre::String& textureName)
{
    if (!textureName.empty())
        pressedTexture = loadTexture(textureName);
}

void UIButton::setDisabledStateImage(const Ogre::String& textureName)
{
    if (!textureName.empty())
        disabledTexture = loadTexture(textureName);
}

void UIButton::setInteractable(bool value)
{
    interactable = value;
    if (value)
    {
        // Without an image for the new state the texture shown so far stays, and just the colour
        // changes.
        if (normalTexture)
            setTexture(normalTexture->getName());
        shownState = &UIButton::normalColor;
    }
    else
    {
        if (disabledTexture)
            setTexture(disabledTexture->getName());
        shownState = &UIButton::disabledColor;
    }
    // shownState must be set before this read. setColor() then applies the unchanged tint again,
    // so that the new state colour reaches the material or the quad.
    currentColor = this->*shownState;
    setColor(color);
}

void UIButton::setStateColor(Ogre::ColourValue UIButton::*state, const Ogre::ColourValue& colour)
{
    this->*state = colour;
    // The game draws the shown state's colour with the tint in every frame.
    if (state == shownState)
        currentColor = colour;
    // The editor's material shows the normal or the disabled colour: applied again with the tint.
    if (state == &UIButton::normalColor || state == &UIButton::disabledColor)
        setColor(color);
}

void UIButton::setColor(const Ogre::ColourValue& value)
{
    UIElement::setColor(value);
    // State colour and tint multiply per channel: a state red of 0.5 with a tint red of 0.5 shows
    // 0.25.
    if (material)
        setMaterialColour(material, (interactable ? normalColor : disabledColor) * value);
    setRuntimeColour(currentColor * value);
}

void UIButton::setAnchor(const Ogre::Vector2& value)
{
    anchor = value;
    rebuild();
}

void UIButton::setSize(const Ogre::Vector2& value)
{
    size = value;
    rebuild();
}

void UIButton::rebuild()
{
    if (!material)
        return;
    // begin() appends a section, so without clear() the quads and outlines of earlier sizes would
    // stay visible. This also drops the outline that the base constructor built.
    clear();
    buildQuad(material);
    buildBounds();
}

void UIButton::show(const Ogre::TexturePtr& texture, Ogre::ColourValue UIButton::*state)
{
    // A state without an image keeps the current texture: a button with just a normal image still
    // changes its colour on hover.
    if (texture)
        setTexture(texture->getName());
    shownState = state;
    currentColor = this->*state;
}

void UIButton::fire(const UIEvent& event)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    // OGRE throws on the empty name, which a scene record may hold: no node is named so.
    if (!runtime || !engine.sceneManager || event.objectName.empty() ||
        !engine.sceneManager->hasSceneNode(event.objectName))
        return;
    // "Door.Open" calls method Open of class Door; the runtime takes the method name before the
    // class name.
    const std::pair<std::string, std::string> names = splitFunction(event.functionName);
    runtime->callMethodInNode(engine.sceneManager->getSceneNode(event.objectName), names.second, names.first, nullptr,
                              "");
}

std::pair<std::string, std::string> UIButton::splitFunction(const std::string& text)
{
    // Just the first dot splits: "A.B.C" gives "A" and "B.C", while "Jump" gives "Jump" twice.
    const size_t dot = text.find('.');
    if (dot == std::string::npos)
        return {text, text};
    return {text.substr(0, dot), text.substr(dot + 1)};
}

void UIButton::onButtonDown(int32_t button)
{
    if (!interactable || !getVisible() || button != 0 || !isMouseOver())
        return;
    buttonPressed = true;
    show(pressedTexture, &UIButton::pressedColor);
    fire(pointerDownEvent);
}

void UIButton::onButtonMove()
{
    // While the button is held its pressed look stays, even when the pointer leaves it.
    if (!interactable || !getVisible() || buttonPressed)
        return;
    if (isMouseOver())
        show(hoverTexture, &UIButton::hoverColor);
    else
        show(normalTexture, &UIButton::normalColor);
}

void UIButton::onButtonUp(int32_t button)
{
    // The pointer need not be over the button: a press that began on it also ends with the up
    // event when released elsewhere.
    if (!interactable || !getVisible() || button != 0 || !buttonPressed)
        return;
    buttonPressed = false;
    if (isMouseOver())
        show(hoverTexture, &UIButton::hoverColor);
    else
        show(normalTexture, &UIButton::normalColor);
    fire(pointerUpEvent);
}

void UIButton::renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String&, bool&)
{
    if (!drawsInRuntimeQueue(queueGroupId))
        return;
    // Without a texture there is nothing to queue, so the layout work is skipped too.
    if (!currentTexture)
        return;
    // Only a moved or recoloured button writes its quad again.
    const bool moved = refreshLayout(UIManager::getCurrentViewport());
    // Packed first because geometryColour holds the packed form; setRuntimeColour() may already
    // have brought the vertices to this colour.
    const Ogre::RGBA colour = packColour(currentColor * color);
    if (moved || colour != geometryColour || geometry.vertices.empty())
        writeScreenQuad(colour);
    queueDrawItem(currentTexture);
}

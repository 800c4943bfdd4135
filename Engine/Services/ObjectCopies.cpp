/*
 * Copies the object attached to one scene node and attaches the copy to another: entities, lights,
 * cameras, buttons, texts, images, particle systems and Empty placeholders. copyAttachedObject
 * finds the type and hands over to a helper, which creates an object under the target node's name
 * and carries the settings across one by one. A setting that no helper mentions stays at the new
 * object's default, so a new saved property has to be added here as well. The source is not
 * changed.
 */
#include "Engine/Services/ObjectCopies.h"

#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/Import/ModelMeshInfo.h"
#include "Engine/GUI/Empty.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIText.h"
#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/OgreExtensions/EngineLight.h"

#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreMaterialManager.h>
#include <OgreParticleAffector.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemRenderer.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>

namespace
{
// The editor's numbering of light kinds in custom parameter 1.
enum EditorLightKind
{
    // These numbers are held as floats in the parameter's x, so renumbering them would give lights
    // that already carry one another type when they are copied.
    PointKind = 0,
    SpotKind = 1,
    DirectionalKind = 2
};

const Ogre::uint16 LIGHT_KIND_PARAMETER = 1;

// Types other than spot and directional count as point. The result is a float because it becomes
// the x of a vector parameter.
float editorKindOf(Ogre::Light::LightTypes type)
{
    switch (type)
    {
    case Ogre::Light::LT_SPOTLIGHT:
        return SpotKind;
    case Ogre::Light::LT_DIRECTIONAL:
        return DirectionalKind;
    default:
        return PointKind;
    }
}

Ogre::MovableObject* copyEntity(Ogre::Entity* source, const Ogre::String& name)
{
    // OGRE's clone gives the copy the source's current materials, instance materials included. The
    // loop below replaces those: if both entities kept one instance, restoring the materials of
    // one would remove it from under the other.
    Ogre::Entity* copy = source->clone(name);
    // The smaller count keeps the index valid for both entities.
    const unsigned int count = std::min(source->getNumSubEntities(), copy->getNumSubEntities());
    for (unsigned int index = 0; index < count; ++index)
    {
        Ogre::SubEntity* from = source->getSubEntity(index);
        Ogre::SubEntity* to = copy->getSubEntity(index);
        const Ogre::MaterialPtr original = SubEntityData::getOriginalMaterial(from);
        // An instance material is named after its node; the copy gets its own at the next material set-up,
        // which recognises a sub-entity to set up by the default material with an original recorded.
        if (original)
            to->setMaterial(Ogre::MaterialManager::getSingleton().getDefaultMaterial());
        else
            to->setMaterial(from->getMaterial());
        SubEntityData::setOriginalMaterial(to, original);
    }
    copy->setQueryFlags(2);
    // A mesh that nodes of identical geometry share names only the first of them.
    if (ModelMeshInfo::isFromModel(source->getMesh().get()))
        ModelMeshInfo::set(copy, ModelMeshInfo::nodeIndex(source));
    return copy;
}

// The type is set twice: first from the source's OGRE type, then from the kind parameter, which
// wins. A source with x = 2 ends up directional whatever its OGRE type says; a spotlight without
// the parameter gets kind 1 and stays a spotlight. A value other than 0, 1 or 2 leaves the first
// type in place.
Ogre::MovableObject* copyLight(Ogre::SceneManager* manager, Ogre::Light* source, const Ogre::String& name)
{
    Ogre::Light* copy = manager->createLight(name);
    copy->setDiffuseColour(source->getDiffuseColour());
    copy->setType(source->getType());
    copy->setAttenuation(source->getAttenuationRange(), source->getAttenuationConstant(),
                         source->getAttenuationLinear(), source->getAttenuationQuadric());
    copy->setSpecularColour(source->getSpecularColour());
    copy->setPowerScale(source->getPowerScale());
    // Either may be null for a light that is not the engine's own; shadowBias and lightMode are
    // then left out and the rest is still copied.
    EngineLight* from = asEngineLight(source);
    EngineLight* to = asEngineLight(copy);
    if (from && to)
        to->shadowBias = from->shadowBias;
    copy->setCastShadows(source->getCastShadows());

    // Filled in before the try, because getCustomParameter throws when the parameter is missing
    // and this value then has to stand.
    Ogre::Vector4 kind(editorKindOf(source->getType()), 0.0f, 0.0f, 0.0f);
    try
    {
        kind = source->getCustomParameter(LIGHT_KIND_PARAMETER);
    }
    catch (const Ogre::ItemIdentityException&)
    {
        // A light made outside the editor has no kind parameter; its OGRE type stands in for it.
    }
    // Written even when the source had none, so a copy carries the parameter from here on.
    copy->setCustomParameter(LIGHT_KIND_PARAMETER, kind);
    // Comparing floats for equality works here, as small whole numbers such as 0, 1 and 2 are held
    // exactly.
    if (kind.x == PointKind)
        copy->setType(Ogre::Light::LT_POINT);
    else if (kind.x == SpotKind)
        copy->setType(Ogre::Light::LT_SPOTLIGHT);
    else if (kind.x == DirectionalKind)
        copy->setType(Ogre::Light::LT_DIRECTIONAL);

    // Copied for other types too, where they have no effect until the light is made a spotlight.
    copy->setSpotlightInnerAngle(source->getSpotlightInnerAngle());
    copy->setSpotlightOuterAngle(source->getSpotlightOuterAngle());
    copy->setSpotlightFalloff(source->getSpotlightFalloff());
    if (from && to)
        to->lightMode = from->lightMode;
    return copy;
}

// Copies the lens settings alone: place and direction come from the target node, and no viewport
// is taken over.
Ogre::MovableObject* copyCamera(Ogre::SceneManager* manager, Ogre::Camera* source, const Ogre::String& name)
{
    Ogre::Camera* copy = manager->createCamera(name);
    copy->setNearClipDistance(source->getNearClipDistance());
    copy->setFarClipDistance(source->getFarClipDistance());
    copy->setFOVy(source->getFOVy());
    copy->setProjectionType(source->getProjectionType());
    // Orthographic size and clear colour exist on the engine's camera class, so a plain OGRE
    // camera skips them.
    auto* from = dynamic_cast<EngineCamera*>(source);
    auto* to = dynamic_cast<EngineCamera*>(copy);
    if (from && to)
    {
        to->setOrthographicSize(from->getOrthographicSize());
        // The compositors learn of it when the camera gets a viewport of its own.
        to->clearColor = from->clearColor;
    }
    return copy;
}

// The part that buttons, texts and images have in common; each helper calls it right after
// creating its element.
void copyElementLayout(const UIElement& from, UIElement& to)
{
    to.setSize(from.getSize());
    to.alignment = from.alignment;
    to.setAnchor(from.anchor);
}

// A state without a texture gives an empty name, so callers need no null check of their own.
Ogre::String textureName(const Ogre::TexturePtr& texture)
{
    return texture ? texture->getName() : Ogre::String();
}

// The stored textures that the source could not load go with the copy, which saves them back alike.
void copyMissingTextures(const UIElement& from, UIElement& to)
{
    const Ogre::Any& missing = from.getUserObjectBindings().getUserAny(UIElement::MISSING_TEXTURES_KEY);
    // Without the check, the copy would get the key with an empty value even though its source has
    // nothing missing.
    if (missing.has_value())
        to.getUserObjectBindings().setUserAny(UIElement::MISSING_TEXTURES_KEY, missing);
}

Ogre::MovableObject* copyButton(Ogre::SceneManager* manager, UIButton* from, const Ogre::String& name)
{
    auto* to = static_cast<UIButton*>(manager->createMovableObject(name, UIButton::MOVABLE_TYPE_NAME));
    copyElementLayout(*from, *to);
    // The four state images are handed over by texture name through the setters, while the four
    // state colours below are plain fields and are assigned directly.
    to->setNormalStateImage(textureName(from->normalTexture));
    to->setHoverStateImage(textureName(from->hoverTexture));
    to->setPressedStateImage(textureName(from->pressedTexture));
    to->setDisabledStateImage(textureName(from->disabledTexture));
    copyMissingTextures(*from, *to);
    to->normalColor = from->normalColor;
    to->hoverColor = from->hoverColor;
    to->pressedColor = from->pressedColor;
    to->disabledColor = from->disabledColor;
    to->pointerDownEvent = from->pointerDownEvent;
    to->pointerUpEvent = from->pointerUpEvent;
    // The tint and the interactable flag are saved with the scene, so a copy keeps them too.
    to->setInteractable(from->interactable);
    to->setColor(from->color);
    return to;
}

Ogre::MovableObject* copyText(Ogre::SceneManager* manager, UIText* from, const Ogre::String& name)
{
    auto* to = static_cast<UIText*>(manager->createMovableObject(name, UIText::MOVABLE_TYPE_NAME));
    copyElementLayout(*from, *to);
    to->setFont(from->fontName);
    // setFont is given just the name, so the font's guid has to be carried over separately.
    to->fontGuid = from->fontGuid;
    to->setText(from->text);
    to->setColor(from->color);
    to->setFontSize(from->getFontSize());
    to->setHorizontalAlignment(from->horizontalAlignment);
    to->setVerticalAlignment(from->verticalAlignment);
    return to;
}

Ogre::MovableObject* copyImage(Ogre::SceneManager* manager, UIImage* from, const Ogre::String& name)
{
    auto* to = static_cast<UIImage*>(manager->createMovableObject(name, UIImage::MOVABLE_TYPE_NAME));
    copyElementLayout(*from, *to);
    // An image whose file was missing has its name but no texture; loading it again would fail the copy.
    if (from->imageTexture)
        to->setImage(from->textureName);
    else
        to->textureName = from->textureName;
    copyMissingTextures(*from, *to);
    to->setColor(from->color);
    return to;
}

// Copies every parameter that the source's dictionary lists, as text.
void copyParameters(const Ogre::StringInterface& from, Ogre::StringInterface& to)
{
    // Both objects must be of the same type, so that the target's dictionary knows the names; the
    // callers ensure this by creating the copy with the source's type.
    for (const Ogre::ParameterDef& parameter : from.getParameters())
        to.setParameter(parameter.name, from.getParameter(parameter.name));
}

// Copies the set-up, not the particles in flight: the copy starts empty and emits its own.
// Emitters and affectors are added in the source's order, so each keeps its index.
Ogre::MovableObject* copyParticleSystem(Ogre::SceneManager* manager, Ogre::ParticleSystem* from,
                                        const Ogre::String& name)
{
    Ogre::ParticleSystem* to = manager->createParticleSystem(name, from->getParticleQuota(), "Assets");
    to->setCastShadows(from->getCastShadows());
    to->setEmitting(from->getEmitting());
    to->setKeepParticlesInLocalSpace(from->getKeepParticlesInLocalSpace());
    to->setMaterialName(from->getMaterialName(), Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    to->setDefaultWidth(from->getDefaultWidth());
    to->setDefaultHeight(from->getDefaultHeight());
    to->setSpeedFactor(from->getSpeedFactor());
    // Either system may lack a renderer, and the billboard type is then left at its default.
    if (from->getRenderer() && to->getRenderer())
    {
        // A renderer without the parameter answers an empty text, which the billboard renderer would refuse.
        const Ogre::String billboardType = from->getRenderer()->getParameter("billboard_type");
        if (!billboardType.empty())
            to->getRenderer()->setParameter("billboard_type", billboardType);
    }

    for (unsigned short index = 0; index < from->getNumEmitters(); ++index)
    {
        Ogre::ParticleEmitter* source = from->getEmitter(index);
        Ogre::ParticleEmitter* copy = to->addEmitter(source->getType());
        copy->setAngle(source->getAngle());
        copy->setColour(source->getColour());
        copy->setDirection(source->getDirection());
        copy->setEmissionRate(source->getEmissionRate());
        copy->setEnabled(true);
        copy->setMinDuration(source->getMinDuration());
        copy->setMinParticleVelocity(source->getMinParticleVelocity());
        copy->setMinRepeatDelay(source->getMinRepeatDelay());
        copy->setMinTimeToLive(source->getMinTimeToLive());
        copy->setMaxDuration(source->getMaxDuration());
        copy->setMaxParticleVelocity(source->getMaxParticleVelocity());
        copy->setMaxRepeatDelay(source->getMaxRepeatDelay());
        copy->setMaxTimeToLive(source->getMaxTimeToLive());
        // Covers what a particular emitter type adds to the common setters above, such as the
        // width, height and depth of a box emitter.
        copyParameters(*source, *copy);
        // Last, because the duration setters above restart the emitter: a switched-off emitter stays off.
        copy->setEnabled(source->getEnabled());
    }
    for (unsigned short index = 0; index < from->getNumAffectors(); ++index)
    {
        Ogre::ParticleAffector* source = from->getAffector(index);
        // Affectors have no common setters for their effect, so their whole set-up travels as
        // text, for example the force_vector of a linear force.
        copyParameters(*source, *to->addAffector(source->getType()));
    }
    return to;
}
}

namespace ObjectCopies
{
// A null source or target, or a source of a type not listed, leaves the target as it was. The copy
// takes the target node's name, and OGRE wants names unique per type within a scene manager, so
// the node's name must not already belong to an object of that type. An entity is cloned by its
// own scene manager, the other types are made by the target's, so both nodes should belong to the
// same one.
void copyAttachedObject(Ogre::MovableObject* source, Ogre::SceneNode* target)
{
    if (!source || !target)
        return;
    Ogre::SceneManager* manager = target->getCreator();
    const Ogre::String& name = target->getName();
    // The branches that compare this name go on to a static_cast, so the name is what makes the
    // cast valid; entities, lights and Empty are recognised by dynamic_cast instead.
    const Ogre::String& type = source->getMovableType();
    Ogre::MovableObject* copy = nullptr;
    if (auto* entity = dynamic_cast<Ogre::Entity*>(source))
        copy = copyEntity(entity, name);
    else if (auto* light = dynamic_cast<Ogre::Light*>(source))
        copy = copyLight(manager, light, name);
    else if (dynamic_cast<Empty*>(source))
    {
        copy = manager->createMovableObject(name, Empty::MOVABLE_TYPE_NAME);
        // The record kept on a placeholder goes along, so the copy stands for the same thing; an
        // Empty without one gets no key.
        const Ogre::Any& record = source->getUserObjectBindings().getUserAny(Empty::PLACEHOLDER_RECORD_KEY);
        if (record.has_value())
            copy->getUserObjectBindings().setUserAny(Empty::PLACEHOLDER_RECORD_KEY, record);
    }
    else if (type == "Camera")
        copy = copyCamera(manager, static_cast<Ogre::Camera*>(source), name);
    else if (type == UIButton::MOVABLE_TYPE_NAME)
        copy = copyButton(manager, static_cast<UIButton*>(source), name);
    else if (type == UIText::MOVABLE_TYPE_NAME)
        copy = copyText(manager, static_cast<UIText*>(source), name);
    else if (type == UIImage::MOVABLE_TYPE_NAME)
        copy = copyImage(manager, static_cast<UIImage*>(source), name);
    else if (type == "ParticleSystem")
        copy = copyParticleSystem(manager, static_cast<Ogre::ParticleSystem*>(source), name);
    // Still null when no branch matched the type.
    if (copy)
        target->attachObject(copy);
}
}

#pragma once

#include "Engine/Scene/UIRecords.h"

#include <string>

namespace Ogre
{
class MovableObject;
class SceneManager;
}

// `node` is the record of the user-interface kind that node.objectType names: an SUICanvas for Canvas, an
// SUIButton for Button, an SUIText for Text and an SUIImage for Image (as the scene's lists hold them).

// Creates and sets up the canvas, button, text or image `name` from its record; it is not attached, the caller
// creates the node, attaches the object and applies the node-level fields. Returns null for any other object
// type, and with a log warning for a second canvas in the same scene manager (a scene has one canvas; the first
// one stays). Image paths that leave the assets folder are refused with a log error and load no image.
Ogre::MovableObject* createUIElement(const SSceneNode& node, Ogre::SceneManager* sceneManager,
                                     const std::string& name);

// Fills the kind's members of `node` (of the type that node.objectType names, which the caller sets first) from
// the object; the node-level fields are the caller's. Does nothing when the object is not of that kind.
void captureUIElement(Ogre::MovableObject* object, SSceneNode& node);

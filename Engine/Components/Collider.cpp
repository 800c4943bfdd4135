#include "Engine/Components/Collider.h"

Collider::Collider(Ogre::SceneNode* parent, MonoClass* managedClass) : Ogre::Component(parent, managedClass) {}

#pragma once

#include <OgreColourValue.h>
#include <OgreMaterial.h>
#include <OgreVector.h>

#include <string>

namespace Ogre
{
class SceneManager;
class SceneNode;
}

// Makes the objects of the Create Object menu, named by kind ("Empty_", "Camera_", "Light_"...) and placed in front
// of the editor camera, and the editor's own helper objects: unlit materials and the billboards that mark
// lights, cameras and particle systems in the scene view.
namespace SceneObjectCreator
{
// Scene units in front of the editor camera where new objects appear.
const float NEW_OBJECT_DISTANCE = 30.0f;

// The point `distance` scene units from the editor camera along the middle of its view.
Ogre::Vector3 getPointInFrontOfCamera(Ogre::SceneManager* sceneManager, float distance);

Ogre::SceneNode* createEmpty(Ogre::SceneManager* sceneManager);
// Field of view 60 degrees, clip distances 5 and 1000; the scene's first main camera, with an "AudioListener",
// when no camera is the main one yet.
Ogre::SceneNode* createCamera(Ogre::SceneManager* sceneManager);
// OGRE's light type: 0 point, 1 directional, 2 spotlight.
Ogre::SceneNode* createLight(Ogre::SceneManager* sceneManager, int ogreLightType);
Ogre::SceneNode* createParticleSystem(Ogre::SceneManager* sceneManager);
// A scene has one canvas: with one already there, its node is returned.
Ogre::SceneNode* createUICanvas(Ogre::SceneManager* sceneManager);
// Under the canvas's node when the scene has a canvas, else at the top level.
Ogre::SceneNode* createUIImage(Ogre::SceneManager* sceneManager);
Ogre::SceneNode* createUIText(Ogre::SceneManager* sceneManager);
Ogre::SceneNode* createUIButton(Ogre::SceneManager* sceneManager);
// The node of the scene's canvas; null without one.
Ogre::SceneNode* findCanvasNode(Ogre::SceneManager* sceneManager);
// Instantiates the model asset under the scene root, its root aliased after the file without extension, `distance`
// scene units in front of the editor camera; null when the model cannot be loaded.
Ogre::SceneNode* createModel(Ogre::SceneManager* sceneManager, const std::string& modelFile, float distance);
// The same at a point of the scene.
Ogre::SceneNode* createModel(Ogre::SceneManager* sceneManager, const std::string& modelFile,
                             const Ogre::Vector3& position);
// A top-level node at the point with a pickable entity of the mesh asset (group "Assets"), aliased after the file
// without extension; null when the mesh cannot be loaded.
Ogre::SceneNode* createMeshEntity(Ogre::SceneManager* sceneManager, const std::string& meshFile,
                                  const Ogre::Vector3& position);
// Where the editor camera's ray through the scene-image point (pixels, image of the size given) first meets one of
// the user's entities; without one, the point 30 scene units along the ray.
Ogre::Vector3 getPointUnderMouse(Ogre::SceneManager* sceneManager, float x, float y, float imageWidth,
                                 float imageHeight);

// An unlit, vertex-colour-free material of one colour in group "Editor"; an existing one is returned as it is.
Ogre::MaterialPtr createColorMaterial(const std::string& name, const Ogre::ColourValue& colour);
// An unlit, alpha-blended material showing one texture of group "Editor"; without that texture it draws white.
Ogre::MaterialPtr createGizmoMaterial(const std::string& name, const std::string& textureName);
// A child node of `node` named `gizmoName` with one camera-facing billboard (one scene unit) of the material.
Ogre::SceneNode* createGizmoBillboard(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node,
                                      const std::string& gizmoName, const std::string& materialName);
}

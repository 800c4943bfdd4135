#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstddef>
#include <vector>

namespace Ogre
{
class Camera;
class RenderTarget;
class SceneManager;
}

// Whether the scene view's render texture is drawn anew in a frame. Rendering the scene (deferred lights, shadow
// maps) costs far more than the interface, so a frame that changes only the editor's windows keeps showing the
// texture's last picture. A missed render leaves a wrong picture on screen, so the test errs towards rendering:
// the picture is drawn again when
// - something marked a change that the scene graph does not show (input that may edit the scene, a material or
//   light edit, a reload, a scene opened, a toggle of the view's options),
// - a scene node moved or had objects attached (OGRE's pending updates), the root's children or objects changed in
//   number, or an object was created or destroyed (a nested node taken out with its objects kept is seen through
//   the input that did it),
// - the editor camera moved or its lens or the texture changed,
// - or something moves on its own (the caller says so: play, particles, drags, pending navigation work).
// Main thread only.
class SceneViewRefresh
{
public:
    // The next frame renders the scene view.
    static void markChanged();
    // Once per frame, after the frame's start (the interface, terrain paging, materials) and before the render
    // targets draw; true when the scene view renders in this frame. What the picture depends on is then kept for
    // the next frame's comparison.
    static bool decide(Ogre::SceneManager* scene, const Ogre::Camera* camera, const Ogre::RenderTarget* target,
                       bool animated);
    // Forgets the last picture: the next frame renders, as after start-up.
    static void reset();
    // Frames that rendered the scene view since the editor started.
    static unsigned long renders();

    // What the picture depends on beyond the marks, read without changing the scene.
    struct State
    {
        Ogre::Vector3 cameraPosition = Ogre::Vector3::ZERO;
        Ogre::Quaternion cameraOrientation = Ogre::Quaternion::IDENTITY;
        float cameraLens[6] = {}; // field of view, near and far clip, aspect, projection type, orthographic height
        const Ogre::RenderTarget* target = nullptr;
        unsigned targetWidth = 0, targetHeight = 0;
        size_t rootChildren = 0, rootObjects = 0;
        std::vector<size_t> objectCounts; // per kind of movable object, in the factories' order
        // The entities' materials and visibility, the lights' colours, ranges and shadows, ambient light, fog, sky
        // and the shadow settings, folded into one number.
        size_t lookHash = 0;
        bool operator==(const State& other) const;
    };
    static State read(Ogre::SceneManager* scene, const Ogre::Camera* camera, const Ogre::RenderTarget* target);
    // True while a node's transform or attachments changed since the scene graph last updated; the scene view
    // reads it before any target of the frame renders, which is when OGRE updates the graph.
    static bool sceneGraphChanged(Ogre::SceneManager* scene);
};

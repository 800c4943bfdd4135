#pragma once

#include <OgreTexture.h>

#include <string>

// The "Scene" window: shows "SceneViewRTT" below the scene toolbar (camera speeds, camera position, far clip
// plane, grid, navigation-mesh and shadow toggles), reports where the image lies and whether it is hovered, and
// has the render texture recreated when the image changes size. Assets dragged from the assets tree (payload
// "DND_TreeView") are dropped into the scene where the mouse lets go.
class SceneViewWindow
{
public:
    // Loads the toolbar icons and the camera settings; once, after the scene view exists.
    void init();
    // Lets the toolbar icons go; before OGRE shuts down, whose texture manager they belong to.
    void releaseIcons();
    void update();
    void loadCameraSettings();
    void saveCameraSettings();
    // Puts the asset (a path relative to the assets folder) into the scene under the scene-image point (pixels):
    // a ".prefab", a ".mesh", a model (".fbx") or a ".terrain". A missing file or another kind does nothing.
    void dropAsset(const std::string& path, float x, float y);

    // Window pixels of the image's top-left corner and its size (pixels).
    float getImageX() const { return imageX; }
    float getImageY() const { return imageY; }
    float getImageWidth() const { return imageWidth; }
    float getImageHeight() const { return imageHeight; }
    bool isImageHovered() const { return imageHovered; }
    // True when the image was drawn in the current ImGui frame (the window is open and its tab in front).
    bool isImageShown() const;
    static float getToolbarHeight() { return 28.0f; }

    bool visible = true;
    float speed1 = 1.0f, speed2 = 2.0f, speed3 = 4.0f; // camera speed presets, scene units per loop turn
    int speedIndex = 0;                                 // the chosen preset, 0 to 2

private:
    void updateToolbar();
    // True for a valid typed value; else tells the refusal in the console (once while the same text is typed on)
    // and gives false, so that the camera keeps its value.
    bool acceptField(bool valid, const char* what, const std::string& value, const std::string& rule);
    void choosePreset(int index);
    float& presetSpeed(int index);

    float imageX = 0, imageY = 0, imageWidth = 0, imageHeight = 0;
    float lastImageWidth = 0, lastImageHeight = 0;
    bool imageHovered = false;
    int imageFrame = -1; // ImGui's frame count when the image was last drawn
    Ogre::TexturePtr cameraIcon, gridIcon, navMeshIcon, shadowsIcon;
    std::string lastRefusal; // the console line of the last value a toolbar field refused in this edit
};

extern SceneViewWindow* sceneViewWindow;

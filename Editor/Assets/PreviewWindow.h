#pragma once

#include "Engine/Import/FBXScene.h"
#include "Engine/OgreExtensions/Cubemap.h"

#include <OgreFont.h>
#include <OgreMaterial.h>
#include <OgreRenderTargetListener.h>
#include <OgreTexture.h>

#include <string>
#include <vector>

class DynamicLines;

namespace Ogre
{
class Camera;
class SceneManager;
class SceneNode;
class Viewport;
}

// The "Preview" window: the asset selected in the Assets window. Materials (on a sphere), models and prefabs (on
// a grid, with a "Scale" slider) and cubemaps (as the sky) are rendered by a scene manager of their own into
// "PreviewRTT" through the deferred pipeline, and are orbited with a left or right drag, zoomed with the wheel
// and, but for materials and cubemaps, panned with a middle drag and flown through with W/S/A/D/Q/E while
// orbiting. Textures and fonts' glyph textures are drawn as images with their size, text files as text. Every
// preview starts from an empty scene with the camera at (0, 10, 30) looking at the origin; the scale carries over.
// One instance, `previewWindow`; main thread only.
class PreviewWindow : public Ogre::RenderTargetListener
{
public:
    // Pixels above the image area: the title bar, or the tab strip when that is taller.
    static constexpr float HEADER_HEIGHT = 22.0f;
    // The most of a text file that the text preview reads and shows, bytes.
    static constexpr long TEXT_HEAD_BYTES = 64 * 1024;
    static constexpr std::size_t TEXT_PIECE_BYTES = 2048; // the longest text drawn as one item, bytes

    // The kinds of preview, the values of `state`.
    enum Kind
    {
        None = 0,
        Material = 1,
        Model = 2,
        CubemapSky = 3,
        Texture = 4,
        Font = 5,
        Prefab = 6,
        Text = 7
    };
    // Where a texture of the size is drawn in an image area of the size whose top is `top` pixels below the
    // window's: as large as fits inside, its aspect ratio kept, centred across. Empty (0 by 0) when either size
    // is 0.
    struct ImageRect
    {
        float x = 0, y = 0, width = 0, height = 0;
    };
    static ImageRect fitTexture(float textureWidth, float textureHeight, float areaWidth, float areaHeight,
                                float top = HEADER_HEIGHT);

    PreviewWindow();
    ~PreviewWindow() override;
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    // Creates the render texture, the preview's scene, its camera and viewport; once the engine runs.
    void init();
    // Lets go of everything of OGRE's that the preview holds; before OGRE shuts down.
    void release();
    void update();
    void clearPreview();

    void previewMaterial(const Ogre::MaterialPtr& material);
    void previewMesh(const FBXScenePtr& model);
    void previewCubemap(const CubemapPtr& cubemap);
    void previewTexture(const Ogre::TexturePtr& texture);
    // Nothing happens for a font that is not loaded: only a loaded font has its glyph texture.
    void previewFont(const Ogre::FontPtr& font);
    // `path` is relative to the assets folder, for this and the text preview.
    void previewPrefab(const std::string& path);
    void previewText(const std::string& path);

    // "PreviewRTT" renders only while its image is drawn: a closed window or a tab behind another costs nothing.
    void preRenderTargetUpdate(const Ogre::RenderTargetEvent& event) override;

    Ogre::Viewport* getViewport() const { return viewport; }
    // Whether the window has drawn a rendered preview since the start: only then does its viewport need the
    // deferred renderer, whose buffers at the texture's size are the largest thing it holds.
    bool rendersScene() const { return sceneRendered; }
    Ogre::SceneManager* getSceneManager() const { return sceneManager; }


    bool visible = true;
    float viewWidth = 0, viewHeight = 0; // the image area this frame, pixels
    float viewTop = HEADER_HEIGHT;       // where it starts below the window's top, pixels
    float lastWidth = 0, lastHeight = 0; // the image area "PreviewRTT" was made for
    float previewScale = 1.0f;           // of a previewed model or prefab
    bool orbiting = false;               // a left or right drag that began on the image
    bool panning = false;                // a middle drag that began on the image
    bool orbitOnly = false;              // material and cubemap previews: no panning, no flying
    float moveSpeed = 1.0f;              // scene units per frame of a held movement key
    Ogre::SceneNode* previewNode = nullptr; // the previewed model's or prefab's root
    Ogre::TexturePtr shownTexture;          // shown by the texture and font previews
    Ogre::TexturePtr renderTexture;         // "PreviewRTT"
    std::string textureLabel;
    std::string sizeLabel; // "<width>x<height>" of the shown texture
    std::string textContent; // the head of the text file, at most TEXT_HEAD_BYTES of it
    std::string textOmitted; // the line that says how much of a longer file is left out; empty when none is
    struct TextPiece
    {
        std::size_t offset, length; // bytes of `textContent`: a line, or a part of a long one, without its '\n'
    };
    std::vector<TextPiece> textPieces;
    std::string textPath;
    Ogre::SceneManager* sceneManager = nullptr;
    Ogre::Camera* camera = nullptr;
    Ogre::Viewport* viewport = nullptr;
    Ogre::SceneNode* cameraNode = nullptr;
    Ogre::SceneNode* rotationCenterNode = nullptr;
    Ogre::MaterialPtr cubemapMaterial; // "Preview/CubemapMaterial" while a cubemap is shown
    int state = None;

private:
    bool sceneRendered = false;

    void createRenderTexture(unsigned width, unsigned height);
    void resizeRenderTexture();
    void resetCamera();
    void createLight();
    void createGrid();
    void destroyGrid();
    void prepareNode(Ogre::SceneNode* node);
    // Puts a model's or prefab's root at the origin with the current scale.
    void showNode(Ogre::SceneNode* node);
    void handleMouse();

    int imageFrame = -1;          // ImGui's frame count when the 3D image was last drawn
    DynamicLines* grid = nullptr; // owned: the scene only shows them
    DynamicLines* grid2 = nullptr;
};

extern PreviewWindow* previewWindow;

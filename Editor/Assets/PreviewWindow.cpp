/*
 * Shows the selected asset in an ImGui window: a model, prefab, material sphere or cubemap sky is
 * rendered from a private scene into an offscreen texture, while an image, a font's glyph texture
 * or text is drawn by ImGui directly. A new preview replaces the last one through clearPreview,
 * then fills the scene or the texture and text fields and sets state. update fits the target to
 * the window, draws whichever content is set and lets handleMouse move the camera. init has to run
 * before a scene can be shown, and release takes the target and the scene out of Ogre.
 */
#include "Editor/Assets/PreviewWindow.h"

#include "Editor/SceneTools/EditorCameraNavigation.h"
#include "Editor/Shell/EditorIcons.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/SceneViewInput.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/GUI/ImguiManager.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/DynamicLines.h"
#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreLight.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRenderTexture.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreTextureUnitState.h>
#include <OgreViewport.h>
#include <Overlay/OgreFont.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <fstream>

PreviewWindow* previewWindow = nullptr;

namespace
{
const char* const RENDER_TEXTURE = "PreviewRTT";
const char* const CUBEMAP_MATERIAL = "Preview/CubemapMaterial";
const char* const PREVIEW_MATERIAL = "Preview/Material";
const char* const SPHERE_MODEL = "Primitives/Sphere.fbx";
// Puts the camera about 31.6 units from the centre, looking down at it by about 18 degrees.
const Ogre::Vector3 CAMERA_OFFSET(0.0f, 10.0f, 30.0f); // from the rotation centre
const Ogre::ColourValue BACKGROUND(0.0f, 0.0f, 0.0f, 1.0f);
const int GRID_HALF_EXTENT = 100; // scene units from the origin to the grid's edge
// The material sphere's radius on screen: an eighth of a sphere 100 units across, whatever the size of the
// primitive's own mesh.
const float SPHERE_RADIUS = 6.25f;
// The drag factors turn pixels into the amounts passed on: 100 pixels give 3 for an orbit and 20
// for a pan.
const float ORBIT_FACTOR = 0.03f;
const float PAN_FACTOR = 0.2f;
const float WHEEL_DISTANCE = 5.0f; // scene units per notch

Ogre::MaterialPtr findMaterialInAnyGroup(const char* name)
{
    return Ogre::MaterialManager::getSingleton().getByName(name, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
}

// Each i gives two lines, one along Z and one along X, so step 1 makes 201 values and 804 points,
// and step 4 makes 51 values and 204 points. The step has to divide 200, or the last line misses
// the far edge. The caller owns the lines; the scene node only refers to them.
DynamicLines* createGridLines(Ogre::SceneManager* scene, const char* nodeName, const char* materialName, int step,
                              Ogre::uint8 queue)
{
    const Ogre::MaterialPtr material = findMaterialInAnyGroup(materialName);
    auto* lines = new DynamicLines(material ? material : findMaterialInAnyGroup("BaseWhite"));
    for (int i = -GRID_HALF_EXTENT; i <= GRID_HALF_EXTENT; i += step)
    {
        lines->addPoint(float(i), 0.0f, float(-GRID_HALF_EXTENT));
        lines->addPoint(float(i), 0.0f, float(GRID_HALF_EXTENT));
        lines->addPoint(float(-GRID_HALF_EXTENT), 0.0f, float(i));
        lines->addPoint(float(GRID_HALF_EXTENT), 0.0f, float(i));
    }
    lines->update();
    lines->setCastShadows(false);
    lines->setRenderQueueGroup(queue);
    scene->getRootSceneNode()->createChildSceneNode(nodeName)->attachObject(lines);
    return lines;
}
}

PreviewWindow::PreviewWindow() = default;

// Only drops references. Taking the texture, its listener and the scene out of Ogre is the work of
// release, which needs Ogre's managers alive.
PreviewWindow::~PreviewWindow()
{
    shownTexture.reset();
    renderTexture.reset();
    cubemapMaterial.reset();
}

PreviewWindow::ImageRect PreviewWindow::fitTexture(float textureWidth, float textureHeight, float areaWidth,
                                                   float areaHeight, float top)
{
    // A zero side would divide by zero and a negative one would turn the picture over, so a
    // default ImageRect is returned for them.
    if (textureWidth <= 0 || textureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return ImageRect{};
    // The smaller ratio keeps the whole picture inside the area. A 100x200 texture in a 400x300
    // area has ratios 4 and 1.5, so it becomes 150x300 with x at 125. It is centred across only
    // and starts at top.
    const float scale = std::min(areaWidth / textureWidth, areaHeight / textureHeight);
    ImageRect rect;
    rect.width = textureWidth * scale;
    rect.height = textureHeight * scale;
    rect.x = areaWidth / 2 - rect.width / 2;
    rect.y = top;
    return rect;
}

void PreviewWindow::createRenderTexture(unsigned width, unsigned height)
{
    // The texture manager refuses a second texture of this name, so an old one has to be removed
    // first, as resizeRenderTexture does. The half-float format can hold colour values above 1.
    renderTexture = Ogre::TextureManager::getSingleton().createManual(
        RENDER_TEXTURE, Ogre::ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME, Ogre::TEX_TYPE_2D, width, height, 1,
        0, Ogre::PF_FLOAT16_RGBA, Ogre::TU_RENDERTARGET, nullptr, false, 0);
    // The deferred passes leave no coverage in the alpha channel, so the picture is drawn without blending.
    if (Ogre::ImguiManager* imgui = Ogre::ImguiManager::getSingletonPtr())
        imgui->setTextureOpaque(renderTexture->getHandle(), true);
    renderTexture->getBuffer()->getRenderTarget()->addListener(this);
}

// Stops the rendering of a picture nobody sees: when update has not drawn the image in this ImGui
// frame, the target is made inactive, and Ogre then skips it until update activates it again.
void PreviewWindow::preRenderTargetUpdate(const Ogre::RenderTargetEvent& event)
{
    // The interface is built before the targets render, so a frame that drew the image has its count already.
    if (imageFrame != ImGui::GetFrameCount())
        event.source->setActive(false);
}

void PreviewWindow::init()
{
    createRenderTexture(1024, 1024);
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    if (!root || !root->isInitialised())
        return;
    sceneManager = root->createSceneManager("OctreeSceneManager", "");
    sceneManager->setShadowTechnique(Ogre::SHADOWTYPE_NONE);
    camera = sceneManager->createCamera("PreviewCamera");
    // The deferred pipeline clears to the camera's colour, not the viewport's.
    if (auto* engineCamera = dynamic_cast<EngineCamera*>(camera))
        engineCamera->clearColor = BACKGROUND;
    resetCamera();

    Ogre::RenderTexture* target = renderTexture->getBuffer()->getRenderTarget();
    target->removeAllViewports();
    viewport = target->addViewport(camera, 0, 0, 0, 1, 1);
    viewport->setBackgroundColour(BACKGROUND);
    // The 4:3 ratio is only a start: with the automatic ratio on, a viewport made for the camera
    // sets the ratio of its own size.
    camera->setAspectRatio(4.0f / 3.0f);
    camera->setAutoAspectRatio(true);
    camera->setNearClipDistance(0.5f);
    camera->setFarClipDistance(5500.0f);
    camera->setFOVy(Ogre::Degree(60.0f));
}

// Undoes init. The preview is cleared while the scene still exists, the listener and the viewports
// go before the texture, and the scene manager goes last, taking the camera and its nodes with it.
// The pointers into the scene are then set to null.
void PreviewWindow::release()
{
    if (sceneManager)
        clearPreview();
    destroyGrid();
    if (renderTexture)
    {
        if (Ogre::ImguiManager* imgui = Ogre::ImguiManager::getSingletonPtr())
            imgui->setTextureOpaque(renderTexture->getHandle(), false);
        renderTexture->getBuffer()->getRenderTarget()->removeListener(this);
        renderTexture->getBuffer()->getRenderTarget()->removeAllViewports();
        Ogre::TextureManager::getSingleton().remove(renderTexture);
    }
    renderTexture.reset();
    viewport = nullptr;
    sceneRendered = false;
    if (sceneManager)
        Ogre::Root::getSingleton().destroySceneManager(sceneManager);
    sceneManager = nullptr;
    camera = nullptr;
    cameraNode = nullptr;
    rotationCenterNode = nullptr;
    lastWidth = lastHeight = 0;
}

void PreviewWindow::resetCamera()
{
    // Orbiting and panning act on the centre node, and the camera follows as its child. Node names
    // are unique in a scene, so this may run only on an empty one: in init, or after clearScene.
    rotationCenterNode = sceneManager->getRootSceneNode()->createChildSceneNode("RotationCenterNode");
    rotationCenterNode->setPosition(Ogre::Vector3::ZERO);
    cameraNode = rotationCenterNode->createChildSceneNode("PreviewCamera");
    cameraNode->setPosition(CAMERA_OFFSET);
    cameraNode->lookAt(Ogre::Vector3::ZERO, Ogre::Node::TS_WORLD, Ogre::Vector3::NEGATIVE_UNIT_Z);
    cameraNode->attachObject(camera);
}

void PreviewWindow::destroyGrid()
{
    // The lines are deleted here and not by the scene, so each is taken off its node first.
    // Setting the pointers to null lets this be called twice.
    for (DynamicLines** lines : {&grid, &grid2})
    {
        if (*lines && (*lines)->getParentSceneNode())
            (*lines)->getParentSceneNode()->detachObject(*lines);
        delete *lines;
        *lines = nullptr;
    }
}

// Brings the window back to showing nothing. Users go before what they use: the entities and the
// sky are cleared with the scene before the cubemap material and the drawn copy are removed.
void PreviewWindow::clearPreview()
{
    if (sceneManager)
    {
        // The grid's lines are this window's, not the scene's: they must be off their nodes before those go.
        destroyGrid();
        // The camera lives as long as the window (the viewport shows it); only its node goes with the scene.
        if (camera && camera->getParentSceneNode())
            camera->getParentSceneNode()->detachObject(camera);
        sceneManager->clearScene();
        sceneManager->setSkyBox(false, "");
        resetCamera();
    }
    if (cubemapMaterial)
    {
        Ogre::MaterialManager::getSingleton().remove(cubemapMaterial);
        cubemapMaterial.reset();
    }
    if (state == Material)
        engine.removeDrawnCopy(PREVIEW_MATERIAL);
    textContent.clear();
    textPieces.clear();
    textOmitted.clear();
    textPath.clear();
    shownTexture.reset();
    previewNode = nullptr;
    state = None;
}

void PreviewWindow::createLight()
{
    Ogre::SceneNode* node = sceneManager->getRootSceneNode()->createChildSceneNode("LightNode");
    node->setPosition(-10.0f, 10.0f, 0.0f);
    node->setDirection(Ogre::Vector3(0.1f, -0.325f, -0.3f).normalisedCopy(), Ogre::Node::TS_WORLD);
    Ogre::Light* light = sceneManager->createLight("DirLight0");
    light->setType(Ogre::Light::LT_DIRECTIONAL);
    light->setDiffuseColour(Ogre::ColourValue::White);
    light->setSpecularColour(Ogre::ColourValue(1, 1, 1, 1));
    light->setAttenuation(70.0f, 1.0f, 0.045f, 0.0075f);
    light->setPowerScale(1.0f);
    light->setCustomParameter(1, Ogre::Vector4(2, 0, 0, 0));
    light->setCastShadows(false);
    node->attachObject(light);
    sceneManager->setAmbientLight(Ogre::ColourValue(0.5f, 0.5f, 0.5f, 1.0f));
}

void PreviewWindow::createGrid()
{
    destroyGrid();
    grid = createGridLines(sceneManager, "EditorGrid", "MaterialGridGray", 1, 7);
    grid2 = createGridLines(sceneManager, "EditorGrid_2", "MaterialGridLightGray", 4, 8);
}

void PreviewWindow::prepareNode(Ogre::SceneNode* node)
{
    if (node->numAttachedObjects() > 0)
    {
        if (auto* entity = dynamic_cast<Ogre::Entity*>(node->getAttachedObject(0)))
        {
            entity->setCastShadows(false);
            engine.setupEntityMaterials(entity);
        }
    }
    for (Ogre::Node* child : node->getChildren())
        prepareNode(static_cast<Ogre::SceneNode*>(child));
}

void PreviewWindow::showNode(Ogre::SceneNode* node)
{
    node->setPosition(Ogre::Vector3::ZERO);
    prepareNode(node);
    previewNode = node;
    // previewScale is kept from one preview to the next, so a new model or prefab appears at the
    // scale last set with the slider.
    previewNode->setScale(Ogre::Vector3(previewScale));
    cameraNode->lookAt(Ogre::Vector3::ZERO, Ogre::Node::TS_WORLD, Ogre::Vector3::NEGATIVE_UNIT_Z);
}

void PreviewWindow::previewMaterial(const Ogre::MaterialPtr& material)
{
    orbitOnly = true;
    clearPreview();
    if (!sceneManager)
        return;
    createLight();
    FBXSceneManager* models = FBXSceneManager::getSingletonPtr();
    FBXScenePtr sphere = models ? models->getByName(SPHERE_MODEL, "Assets") : FBXScenePtr();
    Ogre::SceneNode* instance = nullptr;
    if (sphere)
    {
        // The model is shared through its manager, so its scene manager is swapped only while it
        // is loaded and instantiated for this window. Catching Ogre's exception here lets the old
        // one be put back after a failure too.
        Ogre::SceneManager* previous = sphere->sceneManager;
        sphere->setSceneManager(sceneManager);
        try
        {
            sphere->load();
            instance = sphere->instantiate("", -1);
        }
        catch (const Ogre::Exception&)
        {
            instance = nullptr;
        }
        sphere->setSceneManager(previous);
    }
    if (instance)
    {
        float radius = 0;
        for (Ogre::Node* child : instance->getChildren())
        {
            auto* node = static_cast<Ogre::SceneNode*>(child);
            if (node->numAttachedObjects() == 0)
                continue;
            if (auto* entity = dynamic_cast<Ogre::Entity*>(node->getAttachedObject(0)))
            {
                entity->setCastShadows(false);
                radius = entity->getBoundingRadius();
                // Drawn as the scene view draws it, through a copy made anew for each preview of a change.
                if (material && entity->getNumSubEntities() > 0)
                    entity->getSubEntity(0)->setMaterial(engine.makeDrawnCopy(material, PREVIEW_MATERIAL));
                break;
            }
        }
        sceneManager->getRootSceneNode()->addChild(instance);
        instance->setPosition(Ogre::Vector3::ZERO);
        // The first child with an entity gives the radius. A radius of 50 gives a scale of 6.25 /
        // 50 = 0.125, and a radius of 1 gives 6.25; when no radius was found the scale stays 1.
        instance->setScale(Ogre::Vector3(radius > 0 ? SPHERE_RADIUS / radius : 1.0f));
    }
    cameraNode->lookAt(Ogre::Vector3::ZERO, Ogre::Node::TS_WORLD, Ogre::Vector3::NEGATIVE_UNIT_Z);
    state = Material;
}

void PreviewWindow::previewMesh(const FBXScenePtr& model)
{
    orbitOnly = false;
    clearPreview();
    if (!sceneManager || !model)
        return;
    // The grid comes before loading, so a model that fails still leaves a grid on show: state
    // stays None, and update draws the scene because grid is set.
    createGrid();
    createLight();
    Ogre::SceneManager* previous = model->sceneManager;
    model->setSceneManager(sceneManager);
    Ogre::SceneNode* instance = nullptr;
    try
    {
        model->load();
        instance = model->instantiate("", -1);
    }
    catch (const Ogre::Exception&)
    {
        instance = nullptr;
    }
    model->setSceneManager(previous);
    if (!instance)
        return;
    sceneManager->getRootSceneNode()->addChild(instance);
    showNode(instance);
    state = Model;
}

void PreviewWindow::previewCubemap(const CubemapPtr& cubemap)
{
    orbitOnly = true;
    clearPreview();
    if (!sceneManager || !cubemap)
        return;
    createLight();
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    if (Ogre::MaterialPtr stale = materials.getByName(CUBEMAP_MATERIAL, "Editor"))
        materials.remove(stale);
    cubemapMaterial = materials.create(CUBEMAP_MATERIAL, "Editor", true);
    // An Ogre material starts as a copy of the default settings, techniques included. They are
    // dropped so that only the one below is left.
    cubemapMaterial->removeAllTechniques();
    // The engine draws the sky in its forward passes, whose scheme is "Default".
    Ogre::Technique* technique = cubemapMaterial->createTechnique();
    technique->setSchemeName(Ogre::MaterialManager::DEFAULT_SCHEME_NAME);
    Ogre::Pass* pass = technique->createPass();
    // The box is seen from inside, so neither side is culled, and with no depth written it cannot
    // hide anything drawn after it.
    pass->setCullingMode(Ogre::CULL_NONE);
    pass->setLightingEnabled(false);
    pass->setDepthWriteEnabled(false);
    Ogre::TextureUnitState* unit = pass->createTextureUnitState();
    unit->setTexture(cubemap->getTexture());
    unit->setTextureAddressingMode(Ogre::TextureUnitState::TAM_CLAMP);
    cubemapMaterial->load();
    // The sides of the box stand 1000 units away, which puts its corners at about 1732, inside the
    // far clip distance of 5500. It is drawn first, before the rest of the scene.
    sceneManager->setSkyBox(true, CUBEMAP_MATERIAL, 1000, true, Ogre::Quaternion::IDENTITY, "Editor");
    state = CubemapSky;
}

void PreviewWindow::previewTexture(const Ogre::TexturePtr& texture)
{
    clearPreview();
    shownTexture = texture;
    textureLabel = texture ? texture->getName() : std::string();
    sizeLabel = texture ? std::to_string(texture->getWidth()) + "x" + std::to_string(texture->getHeight()) : std::string();
    state = Texture;
}

void PreviewWindow::previewFont(const Ogre::FontPtr& font)
{
    if (!font || !font->isLoaded())
        return;
    const Ogre::MaterialPtr& material = font->getMaterial();
    // The glyph texture is in the first unit of the font material's first pass. Each level is
    // checked because asking for one that is not there fails.
    if (!material || material->getNumTechniques() == 0 || material->getTechnique(0)->getNumPasses() == 0 ||
        material->getTechnique(0)->getPass(0)->getNumTextureUnitStates() == 0)
        return;
    const Ogre::TexturePtr glyphs = material->getTechnique(0)->getPass(0)->getTextureUnitState(0)->_getTexturePtr();
    if (!glyphs)
        return;
    // previewTexture clears the old preview and writes the texture's own name and the Texture
    // state, so the font's name and state have to be set after it.
    previewTexture(glyphs);
    textureLabel = font->getName();
    state = Font;
}

void PreviewWindow::previewPrefab(const std::string& path)
{
    orbitOnly = false;
    clearPreview();
    if (!sceneManager)
        return;
    createGrid();
    createLight();
    const std::string file = assetsPath + path;
    // A missing file ends with the bare grid on show, as state is None but grid is set.
    if (!FileSystemHelpers::fileExists(file))
        return;
    Ogre::SceneNode* node = SceneSerializer().LoadPrefab(sceneManager, file, true);
    if (node)
    {
        node->setScale(Ogre::Vector3::UNIT_SCALE);
        showNode(node);
    }
    cameraNode->lookAt(Ogre::Vector3::ZERO, Ogre::Node::TS_WORLD, Ogre::Vector3::NEGATIVE_UNIT_Z);
    state = Prefab;
}

void PreviewWindow::previewText(const std::string& path)
{
    clearPreview();
    state = Text;
    textPath = path;
    // Read once here, and only a head of it: ImGui lays the shown text out again every frame.
    std::ifstream file(engine.getAssetsPath() + path, std::ios::binary);
    if (!file)
        return;
    file.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which the max below turns into an empty buffer. gcount then cuts
    // the buffer to what was really read.
    const std::streamoff size = file.tellg();
    file.seekg(0);
    // One byte past the head tells whether the cut falls inside a character.
    std::string bytes(std::size_t(std::min<std::streamoff>(std::max<std::streamoff>(size, 0), TEXT_HEAD_BYTES + 1)),
                      '\0');
    file.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(file.gcount()));
    // bytes[kept] exists only when the file goes past the head, and is then the first byte left
    // out. If the cut falls after two bytes of a three-byte character, kept backs off twice to its
    // lead byte, and the whole character is left out.
    std::size_t kept = std::min<std::size_t>(bytes.size(), TEXT_HEAD_BYTES);
    // The cut never splits a character: it backs off the continuation bytes of a UTF-8 sequence.
    while (kept > 0 && kept < bytes.size() && (static_cast<unsigned char>(bytes[kept]) & 0xC0) == 0x80)
        --kept;
    // CRLF is stored as LF, while a CR without an LF behind it stays. The one extra byte reserved
    // is for the closing newline added below.
    textContent.reserve(kept + 1);
    for (std::size_t i = 0; i < kept; ++i)
        if (!(bytes[i] == '\r' && i + 1 < kept && bytes[i + 1] == '\n'))
            textContent.push_back(bytes[i]);
    if (!textContent.empty() && textContent.back() != '\n')
        textContent.push_back('\n');
    // Lines go in pieces of at most TEXT_PIECE_BYTES: ImGui emits every glyph of a wrapped text it draws, seen or
    // not, and a drawing holds at most 65,536 vertices.
    for (std::size_t start = 0; start < textContent.size();)
    {
        // A piece holds an offset and a length, not a copy, so textContent must not change once
        // pieces exist. The text ab, an empty line and cd gives pieces at 0, 3 and 4 with lengths
        // 2, 0 and 2: the newlines are left out, and an empty line keeps a piece of its own.
        std::size_t end = textContent.find('\n', start);
        if (end == std::string::npos)
            end = textContent.size();
        // A line that is too long is cut, backing off to the start of a character. The start + 1
        // keeps at least one byte in a cut piece, so the loop moves on.
        std::size_t pieceEnd = std::min(end, start + TEXT_PIECE_BYTES);
        while (pieceEnd < end && pieceEnd > start + 1 &&
               (static_cast<unsigned char>(textContent[pieceEnd]) & 0xC0) == 0x80)
            --pieceEnd;
        textPieces.push_back({start, pieceEnd - start});
        start = pieceEnd == end ? end + 1 : pieceEnd;
    }
    // The rest is rounded up: 1500 bytes left give (1500 + 1023) / 1024 = 2 KB, and a single byte
    // gives 1.
    if (std::streamoff(kept) < size)
        textOmitted = "... " + std::to_string((size - std::streamoff(kept) + 1023) / 1024) +
                      " KB more of the file are not shown";
}

void PreviewWindow::resizeRenderTexture()
{
    // Below one pixel the sizes would be cut to 0 in the conversion to unsigned, and a texture
    // needs at least 1.
    if (viewWidth < 1.0f || viewHeight < 1.0f || !camera)
        return;
    // The compositors hold the old texture's viewport; they let go of it before the texture goes.
    if (engine.deferredShadingSystem && viewport)
        engine.deferredShadingSystem->removeViewport(viewport);
    if (renderTexture)
    {
        if (Ogre::ImguiManager* imgui = Ogre::ImguiManager::getSingletonPtr())
            imgui->setTextureOpaque(renderTexture->getHandle(), false);
        renderTexture->getBuffer()->getRenderTarget()->removeListener(this);
        Ogre::TextureManager::getSingleton().remove(renderTexture);
    }
    renderTexture.reset();
    viewport = nullptr;
    createRenderTexture(unsigned(viewWidth), unsigned(viewHeight));
    Ogre::RenderTexture* target = renderTexture->getBuffer()->getRenderTarget();
    target->removeAllViewports();
    viewport = target->addViewport(camera, 0);
    viewport->setClearEveryFrame(true, Ogre::FBT_COLOUR | Ogre::FBT_DEPTH);
    viewport->setOverlaysEnabled(false);
    viewport->setBackgroundColour(BACKGROUND);
    if (mainWindow)
        mainWindow->setupDeferredShading();
}

void PreviewWindow::update()
{
    if (!visible)
        return;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const bool shown = ImGui::Begin(
        "Preview", &visible,
        // The wheel zooms the preview: it must not scroll the window too.
        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // Popped right after Begin so that the zero padding holds for this window and not for those
    // opened inside it.
    ImGui::PopStyleVar();
    if (!shown || ImGui::IsWindowCollapsed())
    {
        ImGui::End();
        return;
    }

    const float windowHeight = ImGui::GetWindowHeight();
    viewWidth = ImGui::GetWindowWidth();
    // Docked, the tab strip stands where a floating window has its title bar.
    viewTop = std::max(HEADER_HEIGHT, ImGui::GetCursorPosY());
    viewHeight = windowHeight - viewTop;
    if (viewWidth != lastWidth || viewHeight != lastHeight)
    {
        resizeRenderTexture();
        lastWidth = viewWidth;
        lastHeight = viewHeight;
    }

    if (shownTexture)
    {
        const ImageRect rect =
            fitTexture(float(shownTexture->getWidth()), float(shownTexture->getHeight()), viewWidth, viewHeight, viewTop);
        if (rect.width > 0 && rect.height > 0)
        {
            ImGui::SetCursorPos(ImVec2(rect.x, rect.y));
            ImGui::Image(EditorIcons::textureId(shownTexture), ImVec2(rect.width, rect.height), ImVec2(0, 0),
                         ImVec2(1, 1), ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
        }
        ImGui::SetCursorPos(ImVec2(7, windowHeight - 40));
        ImGui::TextUnformatted(sizeLabel.c_str());
        ImGui::SetCursorPos(ImVec2(7, windowHeight - 22));
        ImGui::TextUnformatted(textureLabel.c_str());
    }
    else if (!textContent.empty())
    {
        ImGui::SetCursorPos(ImVec2(10, viewTop + 3));
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(textPath.c_str());
        ImGui::PopTextWrapPos();
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 10));
        ImGui::BeginChild("##PreviewTextVS", ImVec2(0, 0), true, ImGuiWindowFlags_AlwaysUseWindowPadding);
        ImGui::PushTextWrapPos(0.0f);
        // Only the pieces in view are drawn; the others keep their room.
        const float wrapWidth = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
        for (const TextPiece& piece : textPieces)
        {
            const char* begin = textContent.data() + piece.offset;
            const char* end = begin + piece.length;
            // Measured each frame, since the height depends on the wrap width, which changes with
            // the window. An empty piece still measures one line, so blank lines keep their place.
            const float height = ImGui::CalcTextSize(begin, end, false, wrapWidth).y;
            if (ImGui::IsRectVisible(ImVec2(wrapWidth, height)))
                ImGui::TextUnformatted(begin, end);
            else
                ImGui::Dummy(ImVec2(wrapWidth, height));
        }
        if (!textOmitted.empty())
            ImGui::TextDisabled("%s", textOmitted.c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndChild();
        ImGui::PopStyleVar();
    }
    // An empty preview scene (nothing selected) is not worth a deferred render every frame.
    else if (renderTexture && viewWidth > 0 && viewHeight > 0 && (state != None || grid))
    {
        // preRenderTargetUpdate compares this number later in the frame and then leaves the target
        // active.
        imageFrame = ImGui::GetFrameCount();
        if (!sceneRendered)
        {
            // The first rendered preview: the deferred renderer joins before the target renders in this frame.
            sceneRendered = true;
            if (mainWindow)
                mainWindow->setupDeferredShading();
        }
        Ogre::RenderTarget* target = renderTexture->getBuffer()->getRenderTarget();
        if (!target->isActive())
            target->setActive(true);
        ImGui::SetCursorPos(ImVec2(0, viewTop));
        ImGui::Image(EditorIcons::textureId(renderTexture), ImVec2(viewWidth, viewHeight), ImVec2(0, 0),
                     ImVec2(1, 1), ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
        // The wheel zooms; a docked window, whose flags are the dock's, must not scroll with it too.
        ImGui::SetItemUsingMouseWheel();
        // handleMouse asks about the last item drawn, so it has to come after the image and before
        // the slider is added.
        handleMouse();
        if (previewNode)
        {
            ImGui::SetCursorPos(ImVec2(5, viewHeight - 5));
            ImGui::TextUnformatted("Scale");
            ImGui::SameLine();
            if (ImGui::SliderFloat("##preview_fbx_scale", &previewScale, 0.005f, 2.0f, "%.3f"))
            {
                // The slider lies over the image, so a press on it can start an orbit in
                // handleMouse too. That is ended as soon as the scale changes.
                orbiting = false;
                panning = false;
                previewNode->setScale(Ogre::Vector3(previewScale));
            }
        }
    }
    ImGui::End();
}

void PreviewWindow::handleMouse()
{
    if (!rotationCenterNode || !cameraNode)
        return;
    // The pointer has to be over the image only to begin a drag. Releases are read anywhere, so a
    // drag goes on outside the image and still ends.
    const bool hovered = ImGui::IsItemHovered();
    if (hovered)
    {
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right))
            orbiting = true;
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Middle))
            panning = true;
    }
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) || ImGui::IsMouseReleased(ImGuiMouseButton_Right))
        orbiting = false;
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Middle))
        panning = false;

    if (orbiting &&
        (ImGui::IsMouseDragging(ImGuiMouseButton_Left) || ImGui::IsMouseDragging(ImGuiMouseButton_Right)))
    {
        ImVec2 delta = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left);
        if (delta.x == 0 && delta.y == 0)
            delta = ImGui::GetMouseDragDelta(ImGuiMouseButton_Right);
        // ImGui adds up the distance from the press. The reset leaves each frame with only the
        // movement since the last one, or the turn would speed up during a drag.
        ImGui::ResetMouseDragDelta(ImGuiMouseButton_Left);
        ImGui::ResetMouseDragDelta(ImGuiMouseButton_Right);
        EditorCameraNavigation::orbitNode(rotationCenterNode, delta.x * ORBIT_FACTOR, delta.y * ORBIT_FACTOR);
    }
    if (!orbitOnly)
    {
        if (panning && ImGui::IsMouseDragging(ImGuiMouseButton_Middle))
        {
            const ImVec2 delta = ImGui::GetMouseDragDelta(ImGuiMouseButton_Middle);
            ImGui::ResetMouseDragDelta(ImGuiMouseButton_Middle);
            EditorCameraNavigation::panNode(rotationCenterNode, delta.x * PAN_FACTOR, delta.y * PAN_FACTOR);
        }
        if (mainWindow)
        {
            const SceneViewInput& keys = mainWindow->sceneViewInput;
            moveSpeed = keys.shiftHeld ? cameraFastSpeed : cameraNormalSpeed;
            // The movement keys act only while an orbit button is held.
            if (orbiting)
            {
                // The directions are the camera's own axes, turned into world space, so forward is
                // where the camera looks. Each held key asks for a step of moveSpeed of its own,
                // so two keys together give a diagonal.
                const Ogre::Quaternion orientation = cameraNode->_getDerivedOrientation();
                const struct
                {
                    bool held;
                    Ogre::Vector3 direction;
                } moves[] = {{keys.forwardKey, Ogre::Vector3::NEGATIVE_UNIT_Z}, {keys.backKey, Ogre::Vector3::UNIT_Z},
                             {keys.leftKey, Ogre::Vector3::NEGATIVE_UNIT_X},   {keys.rightKey, Ogre::Vector3::UNIT_X},
                             {keys.downKey, Ogre::Vector3::NEGATIVE_UNIT_Y},   {keys.upKey, Ogre::Vector3::UNIT_Y}};
                for (const auto& move : moves)
                {
                    if (move.held)
                        EditorCameraNavigation::moveCamera(camera, orientation * move.direction * moveSpeed);
                }
            }
        }
    }
    // Works without a drag and in orbitOnly previews too. Two notches ask for 10 units along the
    // centre node's forward axis, not along the camera's own line of sight, which is tilted
    // against it.
    const float wheel = ImGui::GetIO().MouseWheel;
    if (hovered && wheel != 0)
        EditorCameraNavigation::moveCameraAlong(
            camera, rotationCenterNode->_getDerivedOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z, wheel * WHEEL_DISTANCE);
}

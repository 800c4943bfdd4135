#include "Engine/GUI/UIManager.h"

#include "Engine/GUI/UICanvas.h"
#include "Engine/Services/Engine.h"

#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRenderQueue.h>
#include <OgreRenderSystem.h>
#include <OgreRenderWindow.h>
#include <OgreRenderable.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>
#include <OgreViewport.h>

#include <algorithm>

namespace
{
const Ogre::uint8 runtimeUserInterfaceQueue = 80;
const char* const drawMaterialName = "UIManager/DrawItem";
}

// Hands each item's render operation to the render system with identity transforms: the vertices are already in
// device coordinates.
class UIDrawRenderable : public Ogre::Renderable
{
public:
    UIDrawRenderable()
    {
        mUseIdentityProjection = true;
        mUseIdentityView = true;
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        material = materials.getByName(drawMaterialName, Ogre::RGN_INTERNAL);
        if (!material)
        {
            material = materials.create(drawMaterialName, Ogre::RGN_INTERNAL);
            Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
            pass->setLightingEnabled(false);
            pass->setFog(true, Ogre::FOG_NONE, Ogre::ColourValue::White, 1.0f, 0.0f, 1.0f);
            pass->setColourWriteEnabled(true, true, true, false);
            pass->setCullingMode(Ogre::CULL_NONE);
            pass->setManualCullingMode(Ogre::MANUAL_CULL_NONE);
            pass->setDepthFunction(Ogre::CMPF_ALWAYS_PASS);
            pass->setDepthWriteEnabled(false);
            pass->setSceneBlending(Ogre::SBF_SOURCE_ALPHA, Ogre::SBF_ONE_MINUS_SOURCE_ALPHA);
            pass->setVertexColourTracking(Ogre::TVC_DIFFUSE);
            Ogre::TextureUnitState* unit = pass->createTextureUnitState();
            unit->setTextureFiltering(Ogre::FO_ANISOTROPIC, Ogre::FO_ANISOTROPIC, Ogre::FO_NONE);
            unit->setTextureAnisotropy(8);
            unit->setTextureAddressingMode(Ogre::TextureUnitState::TAM_CLAMP);
            unit->setTextureCoordSet(0);
            material->load();
        }
    }
    ~UIDrawRenderable() override
    {
        if (material)
            material->getTechnique(0)->getPass(0)->getTextureUnitState(0)->_setTexturePtr(Ogre::TexturePtr());
    }

    const Ogre::MaterialPtr& getMaterial() const override { return material; }
    void getRenderOperation(Ogre::RenderOperation& op) override { op = operation; }
    void getWorldTransforms(Ogre::Matrix4* xform) const override { *xform = Ogre::Matrix4::IDENTITY; }
    Ogre::Real getSquaredViewDepth(const Ogre::Camera*) const override { return 0.0f; }
    const Ogre::LightList& getLights() const override
    {
        static const Ogre::LightList none;
        return none;
    }

    Ogre::MaterialPtr material;
    Ogre::RenderOperation operation;
};

UIManager::UIManager()
{
    mSceneManager = engine.sceneManager;
    if (!mSceneManager)
    {
        if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
            log->logMessage("UIManager: the engine has no scene manager; the user interface is not drawn");
        return;
    }
    mSceneManagerName = mSceneManager->getName();
    mSceneManager->addRenderQueueListener(this);
    // OGRE announces only queue groups that exist; queue 80 must be announced even when nothing is queued there.
    mSceneManager->getRenderQueue()->getQueueGroup(runtimeUserInterfaceQueue);
}

UIManager::~UIManager()
{
    clear();
    // The scene manager may have been destroyed before the manager; only a live one is touched.
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    if (mSceneManager && root && root->hasSceneManager(mSceneManagerName) &&
        root->getSceneManager(mSceneManagerName) == mSceneManager)
        mSceneManager->removeRenderQueueListener(this);
}

void UIManager::clear()
{
    items.clear();
}

void UIManager::removeItemsOf(const void* owner)
{
    items.erase(std::remove_if(items.begin(), items.end(),
                               [owner](const std::unique_ptr<UIDrawItem>& item) { return item->owner == owner; }),
                items.end());
}

void UIManager::clampScissor(const float scissor[4], int viewportWidth, int viewportHeight, size_t out[4])
{
    // A widget partly off screen has negative edges, which would wrap round as unsigned values.
    const auto clampTo = [](float value, int limit) {
        if (!(value > 0.0f))
            return size_t(0);
        return value >= float(limit) ? size_t(limit) : size_t(value);
    };
    out[0] = clampTo(scissor[0], viewportWidth);
    out[1] = clampTo(scissor[1], viewportHeight);
    out[2] = std::max(out[0], clampTo(scissor[2], viewportWidth));
    out[3] = std::max(out[1], clampTo(scissor[3], viewportHeight));
}

void UIManager::renderQueueEnded(Ogre::uint8 queueGroupId, const Ogre::String& invocation, bool&)
{
    if (engine.runMode != Engine::RuntimeMode || engine.currentScenePath.empty() ||
        queueGroupId != runtimeUserInterfaceQueue)
        return;
    if (invocation == Ogre::RenderQueueInvocation::RENDER_QUEUE_INVOCATION_SHADOWS)
        return;
    Ogre::RenderSystem* renderSystem = Ogre::Root::getSingleton().getRenderSystem();
    Ogre::Viewport* viewport = renderSystem ? renderSystem->_getViewport() : nullptr;
    if (!viewport || !mSceneManager)
    {
        items.clear();
        return;
    }
    if (!mRenderable)
        mRenderable = std::make_unique<UIDrawRenderable>();
    std::sort(items.begin(), items.end(), [](const std::unique_ptr<UIDrawItem>& a,
                                             const std::unique_ptr<UIDrawItem>& b) { return a->z < b->z; });
    Ogre::Pass* pass = mRenderable->material->getTechnique(0)->getPass(0);
    Ogre::TextureUnitState* unit = pass->getTextureUnitState(0);
    const int width = viewport->getActualWidth();
    const int height = viewport->getActualHeight();
    bool stateSet = false;
    for (const std::unique_ptr<UIDrawItem>& item : items)
    {
        if (!item->texture || !item->renderOperation.vertexData || item->renderOperation.vertexData->vertexCount == 0)
            continue;
        size_t rect[4];
        clampScissor(item->scissor, width, height, rect);
        // The scissor rectangle is in the viewport's pixels; the render system's is in the target's.
        renderSystem->setScissorTest(true, Ogre::Rect(long(rect[0]) + viewport->getActualLeft(),
                                                      long(rect[1]) + viewport->getActualTop(),
                                                      long(rect[2]) + viewport->getActualLeft(),
                                                      long(rect[3]) + viewport->getActualTop()));
        if (!stateSet)
        {
            // The pass's fixed-function state and the identity transforms once; then only texture and geometry.
            unit->setTexture(item->texture);
            mRenderable->operation = item->renderOperation;
            mSceneManager->_injectRenderWithPass(pass, mRenderable.get(), false, false, nullptr);
            stateSet = true;
        }
        else
        {
            renderSystem->_setTexture(0, true, item->texture);
            renderSystem->_render(item->renderOperation);
        }
        ++drawnItemCount;
    }
    renderSystem->setScissorTest(false, Ogre::Rect(0, 0, 800, 600));
    unit->_setTexturePtr(Ogre::TexturePtr()); // releases the last texture drawn
    items.clear();
}

Ogre::Viewport* UIManager::getCurrentViewport()
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    Ogre::RenderSystem* renderSystem = root ? root->getRenderSystem() : nullptr;
    if (renderSystem && renderSystem->_getViewport())
        return renderSystem->_getViewport();
    if (engine.renderWindow && engine.renderWindow->getNumViewports() > 0)
        return engine.renderWindow->getViewport(0);
    return nullptr;
}

Ogre::Vector2 UIManager::getScreenSize(Ogre::Viewport* viewport)
{
    if (!viewport)
        viewport = getCurrentViewport();
    if (viewport)
        return Ogre::Vector2(Ogre::Real(viewport->getActualWidth()), Ogre::Real(viewport->getActualHeight()));
    return getWindowSize();
}

Ogre::Vector2 UIManager::getWindowSize()
{
    if (engine.renderWindow)
        return Ogre::Vector2(Ogre::Real(engine.renderWindow->getWidth()), Ogre::Real(engine.renderWindow->getHeight()));
    return Ogre::Vector2(1.0f, 1.0f);
}

float UIManager::getScreenScale(Ogre::Viewport* viewport)
{
    if (!viewport)
        viewport = getCurrentViewport();
    if (!viewport)
        return 1.0f;
    const float viewportHeight = float(viewport->getActualHeight());
    const UICanvas* canvas = UICanvas::ofEngineScene();
    if (canvas && canvas->scaleMode == UICanvas::AdjustWithScreenSize)
        return 1.0f;
    const float referenceHeight = canvas && canvas->referenceHeight >= 1 ? float(canvas->referenceHeight) : viewportHeight;
    return referenceHeight > 0.0f ? viewportHeight / referenceHeight : 1.0f;
}

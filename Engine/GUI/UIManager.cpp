/*
 * Collects the quads that widgets queue and draws them, ordered by z, when render queue 80 ends in
 * runtime mode. At the queue's start the layout stamp is brought up to date and the event is
 * passed to the registered widgets; at its end the waiting items are sorted, packed into one
 * vertex buffer, drawn as runs and dropped before the widgets hear of it and queue again. Vertices
 * copied in an earlier frame are reused where nothing about them changed. Items refer to their
 * geometry by address, so an owner's items must be removed before its geometry goes away.
 */
#include "Engine/GUI/UIManager.h"

#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIElement.h"
#include "Engine/Services/Engine.h"

#include <OgreHardwareBufferManager.h>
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
#include <cstring>

namespace
{
const Ogre::uint8 runtimeUserInterfaceQueue = 80;
const char* const drawMaterialName = "UIManager/DrawItem";
// Three floats of position, two of uv and a four-byte colour: 12 + 8 + 4 = 24. The element offsets
// 0, 12 and 20 in buildBatch rely on this layout.
static_assert(sizeof(UIVertex) == 24, "the batch's vertex declaration is 24 bytes");

// One counter serves all geometries, so two of them never receive the same number from touch, and
// a new geometry at a reused address is not mistaken for the old one.
uint64_t lastRevision = 0;

// Copies the quads, each cut to the clip box (device coordinates: left, top, right, bottom), and returns the
// vertices written. Cutting an axis-aligned quad at whole pixels covers exactly the pixels a scissor rectangle would
// keep, since pixel centres never lie on a whole pixel, and its uv stay linear along the edges.
size_t clipQuads(const UIVertex* source, size_t count, const float box[4], UIVertex* target)
{
    size_t written = 0;
    size_t i = 0;
    // Quads are groups of six vertices, two triangles each.
    for (; i + 6 <= count; i += 6)
    {
        const UIVertex* quad = source + i;
        const UIVertex* minX = quad;
        const UIVertex* maxX = quad;
        const UIVertex* minY = quad;
        const UIVertex* maxY = quad;
        for (int k = 1; k < 6; ++k)
        {
            const UIVertex* v = quad + k;
            if (v->x < minX->x)
                minX = v;
            if (v->x > maxX->x)
                maxX = v;
            if (v->y < minY->y)
                minY = v;
            if (v->y > maxY->y)
                maxY = v;
        }
        // Device y grows upward, so y0 is the bottom edge and is held against box[3], while y1 is
        // the top edge and is held against box[1].
        const float x0 = minX->x, x1 = maxX->x, y0 = minY->y, y1 = maxY->y;
        const float cx0 = std::max(x0, box[0]), cx1 = std::min(x1, box[2]);
        const float cy0 = std::max(y0, box[3]), cy1 = std::min(y1, box[1]);
        // Written as negated comparisons so that NaN edges are dropped along with empty overlaps.
        // Passing this test also means x0 < x1 and y0 < y1, which keeps the divisions below from
        // dividing by zero.
        if (!(cx0 < cx1) || !(cy0 < cy1))
            continue;
        UIVertex* out = target + written;
        std::memcpy(out, quad, 6 * sizeof(UIVertex));
        written += 6;
        // An uncut quad keeps its copied vertices bit for bit, with no rounding from the
        // interpolation.
        if (cx0 == x0 && cx1 == x1 && cy0 == y0 && cy1 == y1)
            continue;
        // The uv at a cut edge is interpolated by its distance along the quad. With x from -1 to
        // 1, u from 0 to 1 and the box starting at -0.5, u0 is 0 + 1 * 0.5 / 2 = 0.25.
        const float u0 = minX->u + (maxX->u - minX->u) * (cx0 - x0) / (x1 - x0);
        const float u1 = minX->u + (maxX->u - minX->u) * (cx1 - x0) / (x1 - x0);
        const float v0 = minY->v + (maxY->v - minY->v) * (cy0 - y0) / (y1 - y0);
        const float v1 = minY->v + (maxY->v - minY->v) * (cy1 - y0) / (y1 - y0);
        for (int k = 0; k < 6; ++k)
        {
            UIVertex& v = out[k];
            // Exact comparison works because x0 and y0 were copied from these same vertices. Any
            // vertex not on the lower edge is taken to be on the upper one, which holds only for
            // axis-aligned quads.
            const bool left = v.x == x0;
            const bool low = v.y == y0;
            v.x = left ? cx0 : cx1;
            v.u = left ? u0 : u1;
            v.y = low ? cy0 : cy1;
            v.v = low ? v0 : v1;
        }
    }
    // Anything after the last whole quad is left as it is.
    for (; i < count; ++i)
        target[written++] = source[i];
    return written;
}
}

void UIGeometry::touch()
{
    // Must follow every change to the vertices: buildBatch compares revisions, not contents, and
    // would otherwise go on drawing its earlier copy.
    revision = ++lastRevision;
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
        // The material stays registered under its name, so a later renderable finds it again
        // instead of creating a duplicate, which OGRE refuses.
        material = materials.getByName(drawMaterialName, Ogre::RGN_INTERNAL);
        if (!material)
        {
            material = materials.create(drawMaterialName, Ogre::RGN_INTERNAL);
            Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
            pass->setLightingEnabled(false);
            // The override with FOG_NONE keeps the scene's own fog off the interface.
            pass->setFog(true, Ogre::FOG_NONE, Ogre::ColourValue::White, 1.0f, 0.0f, 1.0f);
            // Alpha is not written, so the target keeps the alpha it had.
            pass->setColourWriteEnabled(true, true, true, false);
            pass->setCullingMode(Ogre::CULL_NONE);
            pass->setManualCullingMode(Ogre::MANUAL_CULL_NONE);
            // Depth is neither tested nor written, so overlap is decided by drawing order alone;
            // this is why drawItems sorts.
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
        // The material outlives this object in the material manager, so its texture unit must let
        // go of the texture here or it would keep it alive.
        if (material)
            material->getTechnique(0)->getPass(0)->getTextureUnitState(0)->_setTexturePtr(Ogre::TexturePtr());
    }

    const Ogre::MaterialPtr& getMaterial() const override { return material; }
    void getRenderOperation(Ogre::RenderOperation& op) override { op = operation; }
    void getWorldTransforms(Ogre::Matrix4* xform) const override { *xform = Ogre::Matrix4::IDENTITY; }
    Ogre::Real getSquaredViewDepth(const Ogre::Camera*) const override { return 0.0f; }
    const Ogre::LightList& getLights() const override
    {
        // Returned by reference, so the empty list has to outlive the call.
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
    // The name is kept so that the destructor can ask the root about the scene manager without
    // touching a pointer that may dangle.
    mSceneManagerName = mSceneManager->getName();
    mSceneManager->addRenderQueueListener(this);
    // OGRE announces only queue groups that exist; queue 80 must be announced even when nothing is queued there.
    mSceneManager->getRenderQueue()->getQueueGroup(runtimeUserInterfaceQueue);
}

UIManager::~UIManager()
{
    clear();
    mRenderable.reset();
    delete mVertexData;
    mBuffer.reset();
    // The scene manager may have been destroyed before the manager; only a live one is touched.
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    // The name alone is not enough, as another scene manager may since have been created under it;
    // the pointer comparison rules that out.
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
    // The owner is compared as an address and never dereferenced, so this can be called while the
    // owner is being destroyed.
    items.erase(std::remove_if(items.begin(), items.end(), [owner](const UIDrawItem& item) { return item.owner == owner; }),
                items.end());
}

void UIManager::addWidget(UIElement* widget)
{
    // Allowed during a walk: walkWidgets goes by index and rereads the size, so a widget added by
    // a callback is still reached in the same walk.
    mWidgets.push_back(widget);
}

void UIManager::removeWidget(UIElement* widget)
{
    const auto found = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (found == mWidgets.end())
        return;
    // Erasing during a walk would shift the later widgets down and make the loop skip one. The
    // slot is emptied instead, and walkWidgets compacts the list when it finishes.
    if (mWalkingWidgets)
    {
        *found = nullptr;
        mWidgetsLeft = true;
    }
    else
        mWidgets.erase(found);
}

void UIManager::queue(const UIElement* owner, const UIGeometry& geometry, const Ogre::TexturePtr& texture,
                      const float scissor[4], int32_t z)
{
    if (!texture || geometry.vertices.empty())
        return;
    items.emplace_back();
    UIDrawItem& item = items.back();
    // Only the address is kept, so changes made to the vertices before drawing are drawn, and the
    // geometry must stay alive and in place until then. The texture, in contrast, is held by the
    // item.
    item.geometry = &geometry;
    item.texture = texture;
    std::copy(scissor, scissor + 4, item.scissor);
    item.z = z;
    item.owner = owner;
    // Numbers the items in queuing order, which decides between equal z values.
    item.sequence = mSequence++;
}

void UIManager::updateLayoutStamp(Ogre::Viewport* viewport)
{
    const UICanvas* canvas = UICanvas::ofEngineScene();
    // Starts zeroed so that absent inputs compare equal from frame to frame.
    float inputs[9] = {};
    if (viewport)
    {
        inputs[0] = float(viewport->getActualWidth());
        inputs[1] = float(viewport->getActualHeight());
    }
    if (canvas)
    {
        inputs[2] = float(canvas->referenceWidth);
        inputs[3] = float(canvas->referenceHeight);
        inputs[4] = float(canvas->scaleMode);
        if (const Ogre::SceneNode* node = canvas->getParentSceneNode())
        {
            const Ogre::Vector3& position = node->_getDerivedPosition();
            inputs[5] = position.x;
            inputs[6] = position.y;
        }
        // Tells a canvas whose values are all zero from having no canvas.
        inputs[7] = 1.0f;
    }
    // The bytes are compared, so an unchanged NaN counts as equal and does not advance the stamp
    // every frame. A viewport going from 800 to 1024 pixels wide changes inputs[0] and advances it
    // once, which tells cached layouts that they are out of date.
    if (canvas != mLayoutCanvas || std::memcmp(inputs, mLayoutInputs, sizeof(inputs)) != 0)
    {
        ++mLayoutStamp;
        mLayoutCanvas = canvas;
        std::memcpy(mLayoutInputs, inputs, sizeof(inputs));
    }
}

template <class Call> void UIManager::walkWidgets(Call call)
{
    // While this is set, removeWidget empties slots rather than erasing them, so the indices stay
    // valid when a callback destroys widgets. The flag is a plain bool, so walks must not be
    // nested.
    mWalkingWidgets = true;
    for (size_t i = 0; i < mWidgets.size(); ++i)
        if (UIElement* widget = mWidgets[i])
            call(widget);
    mWalkingWidgets = false;
    if (mWidgetsLeft)
    {
        mWidgets.erase(std::remove(mWidgets.begin(), mWidgets.end(), nullptr), mWidgets.end());
        mWidgetsLeft = false;
    }
}

void UIManager::renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String& invocation, bool& skip)
{
    if (queueGroupId != runtimeUserInterfaceQueue)
        return;
    // The stamp is updated before the walk, so widgets that compute their layout in this queue
    // already see the current viewport and canvas.
    if (engine.runMode == Engine::RuntimeMode)
        updateLayoutStamp(getCurrentViewport());
    walkWidgets([&](UIElement* widget) { widget->renderQueueStarted(queueGroupId, invocation, skip); });
}

void UIManager::buildBatch(int width, int height)
{
    mRuns.clear();
    // The clip box depends on the viewport's size and clipping on the batching mode, so a change
    // in either makes the earlier copies useless even where the items are the same.
    const bool recopy = batching != mBatchedClipped || width != mBatchedWidth || height != mBatchedHeight;
    bool changed = false;
    mBatchedClipped = batching;
    mBatchedWidth = width;
    mBatchedHeight = height;
    size_t offset = 0;
    size_t slot = 0;
    for (const UIDrawItem& item : items)
    {
        if (!item.texture || !item.geometry || item.geometry->vertices.empty())
            continue;
        const UIGeometry& geometry = *item.geometry;
        size_t rect[4];
        clampScissor(item.scissor, width, height, rect);
        if (slot == mBatched.size())
            mBatched.emplace_back();
        // Records are matched by position in the sorted list. With three items of 6 vertices the
        // offsets are 0, 6 and 12; if the second becomes wholly clipped, the third moves to offset
        // 6 and is copied again although its geometry did not change.
        BatchedItem& batched = mBatched[slot++];
        // What an earlier frame copied to the same place stays when nothing about it changed.
        const bool same = !recopy && batched.geometry == &geometry && batched.revision == geometry.revision &&
                          batched.offset == offset && std::equal(item.scissor, item.scissor + 4, batched.scissor);
        // The recorded count is the one after clipping and may be smaller than the geometry's own.
        size_t count = batched.count;
        if (!same)
        {
            changed = true;
            const size_t n = geometry.vertices.size();
            // Room is made for the unclipped count, since clipQuads never writes more vertices
            // than it reads. Growing to at least double keeps reallocations rare as items are
            // added.
            if (mBatch.size() < offset + n)
                mBatch.resize(std::max(offset + n, mBatch.size() * 2));
            if (batching)
            {
                // Pixels become device coordinates, with y turned over. In an 800 by 600 viewport
                // a left edge of 200 gives 2 * 200 / 800 - 1 = -0.5, and a top edge of 150 gives 1
                // - 2 * 150 / 600 = 0.5.
                const float box[4] = {2.0f * float(rect[0]) / float(width) - 1.0f,
                                      1.0f - 2.0f * float(rect[1]) / float(height),
                                      2.0f * float(rect[2]) / float(width) - 1.0f,
                                      1.0f - 2.0f * float(rect[3]) / float(height)};
                count = clipQuads(geometry.vertices.data(), n, box, mBatch.data() + offset);
            }
            else
            {
                std::copy(geometry.vertices.begin(), geometry.vertices.end(), mBatch.begin() + std::ptrdiff_t(offset));
                count = n;
            }
            batched.geometry = &geometry;
            batched.revision = geometry.revision;
            batched.offset = offset;
            batched.count = count;
            std::copy(item.scissor, item.scissor + 4, batched.scissor);
        }
        // Counts wholly clipped items too, although they add no run.
        ++drawnItemCount;
        if (count > 0)
        {
            // Only neighbours in drawing order are joined, so z order survives: textures A, A, B,
            // A give three runs. Their vertices are contiguous because a clipped-away item adds
            // nothing to the offset. Without batching each item needs its own run for its own
            // scissor rectangle.
            if (batching && !mRuns.empty() && mRuns.back().texture->get() == item.texture.get())
                mRuns.back().count += count;
            else
            {
                mRuns.emplace_back();
                Run& run = mRuns.back();
                run.offset = offset;
                run.count = count;
                // Points into the items list, which therefore must not change until the runs have
                // been drawn.
                run.texture = &item.texture;
                std::copy(rect, rect + 4, run.scissor);
            }
        }
        offset += count;
    }
    // Forgets the records of items that are gone. If only items at the end vanished, nothing else
    // changed and the uploaded vertices still serve the shorter list.
    mBatched.resize(slot);
    if (!changed || offset == 0)
        return;
    if (!mVertexData)
    {
        mVertexData = new Ogre::VertexData();
        Ogre::VertexDeclaration* declaration = mVertexData->vertexDeclaration;
        declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
        declaration->addElement(0, 12, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
        declaration->addElement(0, 20, Ogre::VET_COLOUR, Ogre::VES_DIFFUSE);
    }
    if (!mBuffer || mBuffer->getNumVertices() < offset)
    {
        // At least doubles the old capacity: a buffer of 60 vertices that needs 66 is replaced by
        // one of 120. The new buffer has to be bound again, as the binding still holds the old
        // one.
        const size_t capacity = std::max(offset, mBuffer ? mBuffer->getNumVertices() * 2 : size_t(0));
        mBuffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
            sizeof(UIVertex), capacity, Ogre::HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY_DISCARDABLE);
        mVertexData->vertexBufferBinding->setBinding(0, mBuffer);
    }
    // The old contents are discarded, so the whole batch is written from the start even when a
    // single item changed.
    mBuffer->writeData(0, offset * sizeof(UIVertex), mBatch.data(), true);
    ++uploadCount;
}

void UIManager::clampScissor(const float scissor[4], int viewportWidth, int viewportHeight, size_t out[4])
{
    // A widget partly off screen has negative edges, which would wrap round as unsigned values.
    const auto clampTo = [](float value, int limit) {
        // The negated test sends NaN to 0 as well as negative values. With a limit of 800, -12.5
        // gives 0, 99.7 gives 99 and 900 gives 800.
        if (!(value > 0.0f))
            return size_t(0);
        return value >= float(limit) ? size_t(limit) : size_t(value);
    };
    out[0] = clampTo(scissor[0], viewportWidth);
    out[1] = clampTo(scissor[1], viewportHeight);
    // Right and bottom never fall below left and top, so a reversed rectangle becomes an empty
    // one: left 50 with right 20 gives 50 to 50.
    out[2] = std::max(out[0], clampTo(scissor[2], viewportWidth));
    out[3] = std::max(out[1], clampTo(scissor[3], viewportHeight));
}

void UIManager::renderQueueEnded(Ogre::uint8 queueGroupId, const Ogre::String& invocation, bool& repeat)
{
    if (queueGroupId != runtimeUserInterfaceQueue)
        return;
    // Drawing comes before the walk because the widgets queue their next items during it, and
    // drawItems empties the list. The shadow invocation is left out so that it does not use up the
    // items meant for the visible pass.
    if (engine.runMode == Engine::RuntimeMode && !engine.currentScenePath.empty() &&
        invocation != Ogre::RenderQueueInvocation::RENDER_QUEUE_INVOCATION_SHADOWS)
        drawItems();
    walkWidgets([&](UIElement* widget) { widget->renderQueueEnded(queueGroupId, invocation, repeat); });
}

void UIManager::drawItems()
{
    Ogre::RenderSystem* renderSystem = Ogre::Root::getSingleton().getRenderSystem();
    Ogre::Viewport* viewport = renderSystem ? renderSystem->_getViewport() : nullptr;
    if (!viewport || !mSceneManager)
    {
        // The items are dropped even though nothing is drawn; otherwise they would pile up with
        // every further queue end.
        items.clear();
        return;
    }
    if (!mRenderable)
        mRenderable = std::make_unique<UIDrawRenderable>();
    // The sequence makes the order total, which matters because std::sort does not keep equal
    // elements in place. Two items at z 0 with sequences 1 and 3 are drawn in that order, the
    // later one on top.
    const auto before = [](const UIDrawItem& a, const UIDrawItem& b) {
        return a.z < b.z || (a.z == b.z && a.sequence < b.sequence);
    };
    if (!std::is_sorted(items.begin(), items.end(), before))
        std::sort(items.begin(), items.end(), before);
    const int width = viewport->getActualWidth();
    const int height = viewport->getActualHeight();
    buildBatch(width, height);
    Ogre::Pass* pass = mRenderable->material->getTechnique(0)->getPass(0);
    Ogre::TextureUnitState* unit = pass->getTextureUnitState(0);
    bool stateSet = false;
    for (const Run& run : mRuns)
    {
        if (!batching)
            // The scissor rectangle is in the viewport's pixels; the render system's is in the target's.
            renderSystem->setScissorTest(true, Ogre::Rect(long(run.scissor[0]) + viewport->getActualLeft(),
                                                          long(run.scissor[1]) + viewport->getActualTop(),
                                                          long(run.scissor[2]) + viewport->getActualLeft(),
                                                          long(run.scissor[3]) + viewport->getActualTop()));
        // The operation holds a pointer to this vertex data, so changing the range here is all
        // that a later run needs before it is rendered.
        mVertexData->vertexStart = run.offset;
        mVertexData->vertexCount = run.count;
        const Ogre::TexturePtr& texture = *run.texture;
        if (!stateSet)
        {
            // The pass's fixed-function state and the identity transforms once; then only texture and geometry.
            unit->setTexture(texture);
            mRenderable->operation.vertexData = mVertexData;
            mRenderable->operation.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
            mRenderable->operation.useIndexes = false;
            mSceneManager->_injectRenderWithPass(pass, mRenderable.get(), false, false, nullptr);
            stateSet = true;
        }
        else
        {
            renderSystem->_setTexture(0, true, texture);
            renderSystem->_render(mRenderable->operation);
        }
        ++drawCallCount;
    }
    // Left on, the last run's scissor would also cut whatever is rendered afterwards.
    if (!batching)
        renderSystem->setScissorTest(false, Ogre::Rect(0, 0, 800, 600));
    unit->_setTexturePtr(Ogre::TexturePtr()); // releases the last texture drawn
    items.clear();
    // Safe to restart at zero because no queued item is left to compare with.
    mSequence = 0;
}

Ogre::Viewport* UIManager::getCurrentViewport()
{
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    Ogre::RenderSystem* renderSystem = root ? root->getRenderSystem() : nullptr;
    // During rendering this is the viewport being drawn, so layouts follow the current target;
    // otherwise the window's first viewport is used.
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
    // Without a window the size is 1 by 1 rather than zero.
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
    // In this mode pixels are not scaled, whatever the canvas's reference height.
    if (canvas && canvas->scaleMode == UICanvas::AdjustWithScreenSize)
        return 1.0f;
    // Without a canvas, or with a reference height below 1, the viewport's own height is used and
    // the ratio comes out as 1. A viewport 1080 pixels high against a reference of 720 gives 1.5,
    // and one of zero height falls back to 1.
    const float referenceHeight = canvas && canvas->referenceHeight >= 1 ? float(canvas->referenceHeight) : viewportHeight;
    return referenceHeight > 0.0f ? viewportHeight / referenceHeight : 1.0f;
}

/*
 * Keeps the ImGui geometry of a whole frame in one vertex and one index buffer and describes the
 * part to draw in a single render operation. Each frame uploadLists comes first: it sizes the
 * buffers and copies the lists in back to back. Before each draw, selectRange then points the
 * shared operation at one command's indices, and OGRE fetches a copy of it, so a range holds only
 * until the next one is selected.
 */
#include "Engine/GUI/ImGUIRenderable.h"

#include <OgreHardwareBufferManager.h>
#include <OgreTechnique.h>

#include <imgui.h>

#include <cstddef>
#include <cstring>

namespace Ogre
{
// Two float pairs of 8 bytes each and a 4-byte colour make the 20. An ImGui build with another
// vertex struct has to stop here, since the vertices are copied as raw bytes.
static_assert(sizeof(ImDrawVert) == 20, "the renderable's vertex layout is that of a 20-byte ImGui draw vertex");
static_assert(sizeof(ImDrawIdx) == 2, "the renderable draws 16-bit ImGui indices");

ImGUIRenderable::ImGUIRenderable()
{
    // VertexData creates its own declaration and buffer binding, which is why both are used
    // further on without being created here.
    mRenderOp.vertexData = new VertexData();
    mRenderOp.indexData = new IndexData();
    mRenderOp.operationType = RenderOperation::OT_TRIANGLE_LIST;
    mRenderOp.useIndexes = true;
    mRenderOp.useGlobalInstancingVertexBufferIsAvailable = false;
    mRenderOp.vertexData->vertexStart = 0;
    mRenderOp.vertexData->vertexCount = 0;
    mRenderOp.indexData->indexStart = 0;
    mRenderOp.indexData->indexCount = 0;

    VertexDeclaration* declaration = mRenderOp.vertexData->vertexDeclaration;
    declaration->addElement(0, offsetof(ImDrawVert, pos), VET_FLOAT2, VES_POSITION);
    declaration->addElement(0, offsetof(ImDrawVert, uv), VET_FLOAT2, VES_TEXTURE_COORDINATES, 0);
    declaration->addElement(0, offsetof(ImDrawVert, col), VET_COLOUR, VES_DIFFUSE);

    // The world transform alone maps ImGui pixels to clip space, and a wireframe camera still draws ImGui solid.
    setUseIdentityProjection(true);
    setUseIdentityView(true);
    setPolygonModeOverrideable(false);
}

ImGUIRenderable::~ImGUIRenderable()
{
    // The buffers belong to the render system's buffer manager; without it (OGRE already shut down) they are left.
    if (HardwareBufferManager::getSingletonPtr())
    {
        delete mRenderOp.vertexData;
        delete mRenderOp.indexData;
    }
    mMaterial.reset();
}

Technique* ImGUIRenderable::getTechnique() const
{
    // Without a material there is no technique and the result is null.
    return mMaterial ? mMaterial->getBestTechnique(0, this) : nullptr;
}

const LightList& ImGUIRenderable::getLights() const
{
    // Static because a reference is returned, which must outlive the call.
    static const LightList noLights;
    return noLights;
}

void ImGUIRenderable::sizeBuffers(unsigned int vertexCount, unsigned int indexCount)
{
    VertexBufferBinding* binding = mRenderOp.vertexData->vertexBufferBinding;
    HardwareBufferManager& buffers = HardwareBufferManager::getSingleton();
    // The check for a bound buffer is needed on the first upload: the size field starts at 5000
    // before any buffer exists, so a first frame of exactly 5000 vertices would otherwise get
    // none. The index buffer below has the same case at 10000.
    if (!binding->isBufferBound(0) || int(vertexCount) != mVertexBufferSize)
    {
        mVertexBufferSize = int(vertexCount);
        binding->setBinding(0, buffers.createVertexBuffer(sizeof(ImDrawVert), vertexCount,
                                                          HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY_DISCARDABLE, false));
    }
    if (!mRenderOp.indexData->indexBuffer || int(indexCount) != mIndexBufferSize)
    {
        mIndexBufferSize = int(indexCount);
        mRenderOp.indexData->indexBuffer = buffers.createIndexBuffer(
            HardwareIndexBuffer::IT_16BIT, indexCount, HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY_DISCARDABLE, false);
    }
}

void ImGUIRenderable::uploadLists(const ImDrawList* const* lists, int count)
{
    unsigned int vertexCount = 0;
    unsigned int indexCount = 0;
    for (int list = 0; list < count; ++list)
    {
        vertexCount += unsigned(lists[list]->VtxBuffer.Size);
        indexCount += unsigned(lists[list]->IdxBuffer.Size);
    }
    // A frame without geometry returns before the buffers are touched, so the sizes and the
    // selected range stay as they were.
    if (vertexCount == 0 || indexCount == 0)
        return;
    sizeBuffers(vertexCount, indexCount);
    VertexBufferBinding* binding = mRenderOp.vertexData->vertexBufferBinding;
    // Fetched only after sizeBuffers, which may have replaced either buffer.
    const HardwareVertexBufferSharedPtr& vertexBuffer = binding->getBuffer(0);
    const HardwareIndexBufferSharedPtr& indexBuffer = mRenderOp.indexData->indexBuffer;
    // Discarding drops the old contents, which is fine because the buffers were sized to the sums
    // above and the loop fills them completely.
    char* vertexTarget = static_cast<char*>(vertexBuffer->lock(HardwareBuffer::HBL_DISCARD));
    char* indexTarget = static_cast<char*>(indexBuffer->lock(HardwareBuffer::HBL_DISCARD));
    for (int list = 0; list < count; ++list)
    {
        const ImDrawList& drawList = *lists[list];
        const size_t vertexBytes = size_t(drawList.VtxBuffer.Size) * sizeof(ImDrawVert);
        const size_t indexBytes = size_t(drawList.IdxBuffer.Size) * sizeof(ImDrawIdx);
        // An empty ImGui vector may have a null data pointer, which memcpy must not be given even
        // for zero bytes.
        if (vertexBytes > 0)
            std::memcpy(vertexTarget, drawList.VtxBuffer.Data, vertexBytes);
        if (indexBytes > 0)
            std::memcpy(indexTarget, drawList.IdxBuffer.Data, indexBytes);
        // Lists of 100 and 50 vertices start at vertices 0 and 100. The indices are copied
        // unchanged and still count from their own list's first vertex, so the draw has to supply
        // that start through selectRange.
        vertexTarget += vertexBytes;
        indexTarget += indexBytes;
    }
    indexBuffer->unlock();
    vertexBuffer->unlock();
    // Zero indices are selected, so nothing is drawn until a command picks its range.
    selectRange(0, 0, 0);
    mRenderOp.vertexData->vertexCount = vertexCount;
}

void ImGUIRenderable::selectRange(unsigned int vertexStart, unsigned int indexStart, unsigned int indexCount)
{
    // The count below runs from this vertex to the end of the buffer: 150 vertices and a start of
    // 100 give 50. The start must not exceed the buffer size, or the unsigned subtraction wraps
    // around.
    mRenderOp.vertexData->vertexStart = vertexStart;
    // Only the list's own vertices follow its first one.
    mRenderOp.vertexData->vertexCount = unsigned(mVertexBufferSize) - vertexStart;
    mRenderOp.indexData->indexStart = indexStart;
    mRenderOp.indexData->indexCount = indexCount;
}
}

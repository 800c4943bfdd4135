#pragma once

#include <OgreMaterial.h>
#include <OgreMatrix4.h>
#include <OgreRenderOperation.h>
#include <OgreRenderable.h>

struct ImDrawVert;
struct ImDrawList;

namespace Ogre
{
// The one renderable through which ImguiManager draws every ImGui draw command. Its vertex layout is that of
// an ImGui draw vertex (position, uv, packed colour: 20 bytes), so ImGui's arrays are copied as they are.
class ImGUIRenderable : public Renderable
{
public:
    ImGUIRenderable();
    ~ImGUIRenderable() override;
    ImGUIRenderable(const ImGUIRenderable&) = delete;
    ImGUIRenderable& operator=(const ImGUIRenderable&) = delete;

    // Uploads every list of a frame one after another, in one lock of each buffer, so that each draw command
    // only picks its range (selectRange) instead of uploading its list again. The buffers are recreated whenever
    // a frame's count changes (up or down), so each is sized exactly.
    void uploadLists(const ImDrawList* const* lists, int count);
    // The range the next draw uses: the list's first vertex (its indices count from there) and its indices.
    void selectRange(unsigned int vertexStart, unsigned int indexStart, unsigned int indexCount);

    void setMaterial(const MaterialPtr& material) { mMaterial = material; }
    void setWorldTransform(const Matrix4& transform) { mXform = transform; }
    const Matrix4& getWorldTransform() const { return mXform; }
    int getVertexBufferSize() const { return mVertexBufferSize; }
    int getIndexBufferSize() const { return mIndexBufferSize; }
    const RenderOperation& renderOperation() const { return mRenderOp; }

    const MaterialPtr& getMaterial() const override { return mMaterial; }
    Technique* getTechnique() const override;
    void getRenderOperation(RenderOperation& op) override { op = mRenderOp; }
    bool preRender(SceneManager*, RenderSystem*) override { return true; }
    void postRender(SceneManager*, RenderSystem*) override {}
    void getWorldTransforms(Matrix4* xform) const override { *xform = mXform; }
    unsigned short getNumWorldTransforms() const override { return 1; }
    Real getSquaredViewDepth(const Camera*) const override { return 0; }
    const LightList& getLights() const override;
    bool getCastsShadows() const override { return false; }

private:
    void sizeBuffers(unsigned int vertexCount, unsigned int indexCount);

    RenderOperation mRenderOp;
    MaterialPtr mMaterial;
    Matrix4 mXform = Matrix4::IDENTITY;
    int mVertexBufferSize = 5000; // vertices the current vertex buffer was created for
    int mIndexBufferSize = 10000; // indices the current index buffer was created for
};
}

/*
 * Checks how dynamic geometry sizes, fills and reports its hardware buffers, with an engine host
 * started by the fixture for each DynamicLines test. Points go in through addPoint or setPoint,
 * update uploads them, and getRenderOperation exposes the resulting vertex data, which
 * readPositions turns back into floats. Two small subclasses reach what plain lines do not show:
 * one counts uploads, the other asks for an index buffer. Materials and the scene manager are used
 * only after the host has started, so a failed start stops the test in SetUp.
 */
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/DynamicLines.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Counts the uploads so that a skipped one shows.
class CountingLines : public DynamicLines
{
public:
    using DynamicLines::DynamicLines;
    int uploads = 0;

protected:
    void fillHardwareBuffers() override
    {
        ++uploads;
        DynamicLines::fillHardwareBuffers();
    }
};

// A renderable with indices, which lines never use, to reach the index half of the capacity rule.
class IndexedRenderable : public DynamicRenderable
{
public:
    // Called from this class's own constructor because a virtual call made here already reaches
    // the overrides below; from a base constructor it would not.
    IndexedRenderable() { initialize(Ogre::RenderOperation::OT_TRIANGLE_LIST, true); }

protected:
    void createVertexDeclaration() override
    {
        // One position of three floats at source 0, offset 0 makes a vertex of 12 bytes.
        mRenderOp.vertexData->vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    }
    void fillHardwareBuffers() override {}
};

// Reads the hardware buffer instead of asking the lines for their points, so an upload that was
// skipped or went wrong shows in the values.
std::vector<float> readPositions(DynamicLines& lines)
{
    Ogre::RenderOperation operation;
    lines.getRenderOperation(operation);
    Ogre::HardwareVertexBufferSharedPtr buffer = operation.vertexData->vertexBufferBinding->getBuffer(0);
    // Sized by the vertices in use, not by the capacity: 5 points in a buffer for 8 give 15
    // floats, and the spare room is left out. The single read below relies on tightly packed
    // vertices of three floats.
    std::vector<float> values(operation.vertexData->vertexCount * 3);
    if (!values.empty())
        buffer->readData(0, values.size() * sizeof(float), values.data());
    return values;
}

class DynamicLinesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against an engine that did not start.
        ASSERT_TRUE(host.start()) << host.error;
        material = Ogre::MaterialManager::getSingleton().getByName("BaseWhite");
        ASSERT_TRUE(material);
    }

    // Declared before the host, which takes its path; destruction runs in reverse, so the material
    // handle goes first, then the host, then the folder.
    TempFolder project{"dynamic-lines"};
    EngineTestHost host{project.path()};
    Ogre::MaterialPtr material;
};
}

// Replaces all points and uploads once. Each point depends on its index, for example (2, 1, -4)
// for index 2, so a misplaced or missing vertex changes the values read back.
void fill(DynamicLines& lines, size_t count)
{
    lines.clear();
    for (size_t i = 0; i < count; ++i)
        lines.addPoint(static_cast<float>(i), 1.0f, -2.0f * static_cast<float>(i));
    lines.update();
}

TEST_F(DynamicLinesTest, buffersGrowAndShrinkByPowersOfTwo)
{
    struct Case
    {
        std::vector<size_t> fills; // point counts, filled in order
        size_t capacity;           // vertices, after the last fill
    };
    // Growth goes to the first power of two that holds the points, so 5 gives 8. Shrinking halves
    // the capacity while the points fill less than half of it: from 8, 4 points stay at 8, 3
    // points go to 4, and 1 point goes through 4 to 2. With no points it stops at 1, not 0.
    const std::vector<Case> cases = {
        {{3}, 4},    {{3, 5}, 8},  {{8, 4}, 8},  {{8, 3}, 4},   {{8, 1}, 2},
        {{8, 0}, 1}, {{0, 9}, 16}, {{16, 8}, 16}, {{16, 7}, 8}, {{1, 1}, 1},
    };
    for (const Case& c : cases)
    {
        // A new object for each case starts at capacity 0, so the result depends on that case's
        // fills alone.
        CountingLines lines(material);
        EXPECT_EQ(0u, lines.getVertexBufferCapacity());
        for (size_t count : c.fills)
            fill(lines, count);
        const size_t points = c.fills.back();
        EXPECT_EQ(c.capacity, lines.getVertexBufferCapacity()) << "after " << c.fills.size() << " fills";

        Ogre::RenderOperation operation;
        lines.getRenderOperation(operation);
        EXPECT_EQ(points, operation.vertexData->vertexCount);
        // Compares the actual buffer too, because the reported capacity is only a number and could
        // differ from what was allocated.
        EXPECT_EQ(c.capacity, operation.vertexData->vertexBufferBinding->getBuffer(0)->getNumVertices());
        EXPECT_EQ(sizeof(float) * 3, operation.vertexData->vertexBufferBinding->getBuffer(0)->getVertexSize());
        EXPECT_FALSE(operation.useIndexes);
        EXPECT_EQ(nullptr, operation.indexData);
        EXPECT_EQ(Ogre::RenderOperation::OT_LINE_LIST, operation.operationType);

        std::vector<float> expected;
        for (size_t i = 0; i < points; ++i)
            expected.insert(expected.end(), {static_cast<float>(i), 1.0f, -2.0f * static_cast<float>(i)});
        EXPECT_EQ(expected, readPositions(lines));
    }
}

TEST_F(DynamicLinesTest, anUnchangedBufferIsKeptAndACleanUpdateUploadsNothing)
{
    CountingLines lines(material);
    EXPECT_TRUE(lines.isDirty());
    lines.addPoint(1, 2, 3);
    lines.addPoint(4, 5, 6);
    lines.update();
    EXPECT_EQ(1, lines.uploads);
    EXPECT_FALSE(lines.isDirty());
    Ogre::RenderOperation operation;
    lines.getRenderOperation(operation);
    const Ogre::HardwareVertexBuffer* first = operation.vertexData->vertexBufferBinding->getBuffer(0).get();

    lines.update();
    EXPECT_EQ(1, lines.uploads);

    // Changing a point makes the lines dirty again without changing their number, so the next
    // update must upload but has no reason to allocate.
    lines.setPoint(1, Ogre::Vector3(7, 8, 9));
    lines.update();
    EXPECT_EQ(2, lines.uploads);
    lines.getRenderOperation(operation);
    EXPECT_EQ(first, operation.vertexData->vertexBufferBinding->getBuffer(0).get()) << "same capacity, same buffer";
    EXPECT_EQ((std::vector<float>{1, 2, 3, 7, 8, 9}), readPositions(lines));
}

// The buffer keeps room for one vertex while the vertex count is 0, so there is a buffer to bind
// but nothing to draw. The box must be finite, not null, for its corners to be read.
TEST_F(DynamicLinesTest, noPointsGiveAOneVertexBufferAndAZeroBoxAtTheOrigin)
{
    DynamicLines lines(material);
    lines.update();
    EXPECT_EQ(1u, lines.getVertexBufferCapacity());
    Ogre::RenderOperation operation;
    lines.getRenderOperation(operation);
    EXPECT_EQ(0u, operation.vertexData->vertexCount);
    const Ogre::AxisAlignedBox& box = lines.getBoundingBox();
    EXPECT_TRUE(box.isFinite());
    EXPECT_EQ(Ogre::Vector3::ZERO, box.getMinimum());
    EXPECT_EQ(Ogre::Vector3::ZERO, box.getMaximum());
    EXPECT_FLOAT_EQ(0.0f, lines.getBoundingRadius());
}

TEST_F(DynamicLinesTest, boundsRadiusAndViewDepthFollowThePoints)
{
    DynamicLines lines(material);
    lines.addPoint(1, 0, 0);
    lines.addPoint(-3, 0, 0);
    lines.update();
    EXPECT_EQ(Ogre::Vector3(-3, 0, 0), lines.getBoundingBox().getMinimum());
    EXPECT_EQ(Ogre::Vector3(1, 0, 0), lines.getBoundingBox().getMaximum());
    // The radius is measured from the local origin, not from the box centre: the farthest point is
    // 3 away, while half the box's width is only 2.
    EXPECT_FLOAT_EQ(3.0f, lines.getBoundingRadius());

    Ogre::Camera* camera = engine.sceneManager->createCamera("DepthCamera");
    Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode("DepthCameraNode");
    node->attachObject(camera);
    node->setPosition(0, 0, 10);
    // Depth is taken to the box centre (-1, 0, 0): from the camera at (0, 0, 10) that is 1 + 100 =
    // 101.
    EXPECT_FLOAT_EQ(101.0f, lines.getSquaredViewDepth(camera));
}

TEST_F(DynamicLinesTest, linesCastNoShadowsAndDrawUnderANode)
{
    Ogre::MaterialPtr shadowMaterial = material->clone("CastsShadows");
    shadowMaterial->setReceiveShadows(true);
    auto lines = std::make_unique<DynamicLines>(shadowMaterial);
    EXPECT_FALSE(lines->getCastShadows());
    EXPECT_EQ(shadowMaterial, lines->getMaterial());

    lines->addPoint(0, 0, 0);
    lines->addPoint(0, 1, 0);
    lines->update();
    Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode("EditorGrid");
    // Attaching does not hand over ownership; the unique_ptr keeps the lines, and they are
    // detached below before it deletes them.
    node->attachObject(lines.get());
    lines->setRenderQueueGroup(7);
    host.renderFrame();
    node->detachObject(lines.get());
}

// The limit applies to the index count asked for, not to the capacity it is rounded up to.
TEST_F(DynamicLinesTest, indexCapacityFollowsTheSameRuleAndRefuses16BitOverflow)
{
    IndexedRenderable renderable;
    renderable.prepareHardwareBuffers(3, 6);
    EXPECT_EQ(4u, renderable.getVertexBufferCapacity());
    EXPECT_EQ(8u, renderable.getIndexBufferCapacity());
    Ogre::RenderOperation operation;
    renderable.getRenderOperation(operation);
    EXPECT_EQ(6u, operation.indexData->indexCount);
    EXPECT_EQ(Ogre::HardwareIndexBuffer::IT_16BIT, operation.indexData->indexBuffer->getType());

    // The call should throw; FAIL leaves the test at once if it does not, so the capacity checks
    // further down run only after a refusal.
    try
    {
        renderable.prepareHardwareBuffers(5, 65536);
        FAIL() << "65536 indices were accepted";
    }
    catch (const Ogre::InternalErrorException& error)
    {
        EXPECT_EQ("indexCount exceeds 16 bit", error.getDescription());
        EXPECT_EQ("DynamicRenderable::prepareHardwareBuffers", error.getSource());
    }
    // The vertex half was prepared before the refusal; the index half kept its buffer.
    EXPECT_EQ(8u, renderable.getVertexBufferCapacity());
    EXPECT_EQ(8u, renderable.getIndexBufferCapacity());
    // 65535 is the largest accepted count, and rounding up to a power of two takes the capacity to
    // 65536, one past that count.
    renderable.prepareHardwareBuffers(5, 65535);
    EXPECT_EQ(65536u, renderable.getIndexBufferCapacity());
}

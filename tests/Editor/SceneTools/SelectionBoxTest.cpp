/*
 * Checks the drag rectangle of the scene view from the renderer's side: the vertices, render
 * states and shader constants it leaves behind, not a picture of it. The fixture builds the editor
 * scene, box() fetches the rectangle from its node, and positionsOf() and constantOf() read vertex
 * buffers and uniforms back for comparison. The first test covers geometry and placement, the
 * second the two programs and two materials those sections are drawn with.
 */
#include "SceneToolsFixture.h"

#include "Editor/SceneTools/SelectionBox.h"
#include "Engine/Services/Engine.h"

#include <OgreGpuProgramManager.h>
#include <OgreHardwareBufferManager.h>
#include <OgreHighLevelGpuProgram.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRenderQueue.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <gtest/gtest.h>

// The sections are read as a renderer sees them; OGRE marks these readers deprecated, not wrong.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <string>
#include <vector>

namespace
{
class SelectionBoxTest : public SceneToolsTest
{
protected:
    // Goes through the node's name and its first attached object, so it gives null both for a node
    // without objects and for one whose first object is of another type. The caller asserts on the
    // result before using it.
    SelectionBox* box()
    {
        Ogre::SceneNode* node = engine.sceneManager->getSceneNode("SelectionBox_node_gizmo");
        return node->numAttachedObjects() ? dynamic_cast<SelectionBox*>(node->getAttachedObject(0)) : nullptr;
    }

    // The section's positions, read back from its vertex buffer.
    static std::vector<Ogre::Vector3> positionsOf(Ogre::ManualObject::ManualObjectSection* section)
    {
        std::vector<Ogre::Vector3> positions;
        Ogre::VertexData* data = section->getRenderOperation()->vertexData;
        const Ogre::VertexElement* element =
            data->vertexDeclaration->findElementBySemantic(Ogre::VES_POSITION);
        Ogre::HardwareVertexBufferSharedPtr buffer = data->vertexBufferBinding->getBuffer(element->getSource());
        const unsigned char* bytes = static_cast<const unsigned char*>(buffer->lock(Ogre::HardwareBuffer::HBL_READ_ONLY));
        // vertexStart shifts the whole run: a section whose vertices begin at 6 in a buffer of
        // 12-byte vertices has its first position at byte 72.
        for (size_t i = 0; i < data->vertexCount; ++i)
        {
            float* at = nullptr;
            // The element adds its own offset within the vertex, so the layout may hold more than
            // positions. The const_cast only satisfies the signature; the buffer is locked for
            // reading and nothing is written.
            element->baseVertexPointerToElement(const_cast<unsigned char*>(bytes) +
                                                    (data->vertexStart + i) * buffer->getVertexSize(),
                                                &at);
            positions.emplace_back(at[0], at[1], at[2]);
        }
        buffer->unlock();
        return positions;
    }

    static void expectPositions(const std::vector<Ogre::Vector3>& expected, const std::vector<Ogre::Vector3>& actual)
    {
        // A fatal assertion in a helper returns from the helper alone: it keeps the loop below
        // from running past the shorter list, while the calling test goes on.
        ASSERT_EQ(expected.size(), actual.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(expected[i].positionEquals(actual[i], 1e-6f))
                << "vertex " << i << ": " << expected[i] << " expected, " << actual[i] << " drawn";
    }

    static Ogre::ColourValue constantOf(const Ogre::GpuProgramParametersSharedPtr& parameters, const char* name)
    {
        const Ogre::GpuConstantDefinition* definition = parameters->_findNamedConstantDefinition(name);
        // A missing uniform gives a colour no material here has, so the comparison in the test
        // fails with both values printed instead of reading through null.
        if (!definition)
            return Ogre::ColourValue(-1, -1, -1, -1);
        const float* values = parameters->getFloatPointer(definition->physicalIndex);
        return Ogre::ColourValue(values[0], values[1], values[2], values[3]);
    }
};
}

TEST_F(SelectionBoxTest, cornersInAnyOrderBecomeAFilledQuadAndItsOutlineInDeviceCoordinates)
{
    SelectionBox* selectionBox = box();
    ASSERT_NE(nullptr, selectionBox) << "the selection manager attaches its box";
    EXPECT_EQ("SelectionBox_gizmo", selectionBox->getName());
    EXPECT_EQ(Ogre::RENDER_QUEUE_OVERLAY, selectionBox->getRenderQueueGroup());
    EXPECT_EQ(0u, selectionBox->getQueryFlags()) << "no scene query finds it";
    EXPECT_FALSE(selectionBox->getCastShadows());

    // Wherever its node was left, the box is drawn from the origin.
    selectionBox->getParentSceneNode()->_setDerivedPosition(Ogre::Vector3(4, 5, 6));
    selectionBox->getParentSceneNode()->_setDerivedOrientation(Ogre::Quaternion(Ogre::Degree(30), Ogre::Vector3::UNIT_Y));
    // Dragged up and to the left: the second corner is above and left of the first. 0..1 with y down becomes
    // -1..1 with y up: x 0.75 → 0.5, 0.25 → -0.5; y 0.6 → -0.2, 0.1 → 0.8.
    selectionBox->setCorners(Ogre::Vector2(0.75f, 0.6f), Ogre::Vector2(0.25f, 0.1f));
    // The names follow the order of the corners, not their sides: l and t come from the first, r
    // and b from the second. Here l is greater than r and t lies below b, and the vertex lists
    // below expect them unsorted.
    const float l = 0.5f, r = -0.5f, t = -0.2f, b = 0.8f;

    // With view and projection replaced by identity only the world matrix is left, so vertices in
    // -1..1 land on the screen as they are, provided the node adds no transform of its own.
    EXPECT_TRUE(selectionBox->getUseIdentityProjection());
    EXPECT_TRUE(selectionBox->getUseIdentityView());
    EXPECT_TRUE(selectionBox->getBoundingBox().isInfinite()) << "never culled";
    EXPECT_EQ(Ogre::Vector3::ZERO, selectionBox->getParentSceneNode()->_getDerivedPosition());
    EXPECT_TRUE(selectionBox->getParentSceneNode()->_getDerivedOrientation().equals(Ogre::Quaternion::IDENTITY,
                                                                                    Ogre::Degree(0.01f)));

    ASSERT_EQ(2u, selectionBox->getNumSections());
    Ogre::ManualObject::ManualObjectSection* quad = selectionBox->getSection(0);
    Ogre::ManualObject::ManualObjectSection* outline = selectionBox->getSection(1);
    EXPECT_EQ("selection_box", quad->getMaterialName());
    EXPECT_EQ("Editor", quad->getMaterialGroup());
    EXPECT_EQ(Ogre::RenderOperation::OT_TRIANGLE_LIST, quad->getRenderOperation()->operationType);
    // Two triangles sharing the diagonal from (l, t) to (r, b), whose two ends therefore appear
    // twice among the six vertices.
    expectPositions({{l, t, 0}, {r, t, 0}, {r, b, 0}, {l, t, 0}, {r, b, 0}, {l, b, 0}}, positionsOf(quad));
    EXPECT_EQ("selection_box_border", outline->getMaterialName());
    EXPECT_EQ("Editor", outline->getMaterialGroup());
    EXPECT_EQ(Ogre::RenderOperation::OT_LINE_LIST, outline->getRenderOperation()->operationType);
    expectPositions({{l, t, 0}, {r, t, 0}, {r, t, 0}, {r, b, 0}, {r, b, 0}, {l, b, 0}, {l, b, 0}, {l, t, 0}},
                    positionsOf(outline));

    // A second rectangle replaces the first instead of adding to it.
    selectionBox->setCorners(0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_EQ(2u, selectionBox->getNumSections());
    expectPositions({{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}},
                    positionsOf(selectionBox->getSection(0)));
}

TEST_F(SelectionBoxTest, itsProgramsAndMaterialsDrawOneTranslucentColourOverEverything)
{
    Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    Ogre::HighLevelGpuProgramPtr vertex = programs.getByName("transparent_vs", "Editor");
    Ogre::HighLevelGpuProgramPtr fragment = programs.getByName("transparent_fs", "Editor");
    ASSERT_TRUE(vertex);
    ASSERT_TRUE(fragment);
    EXPECT_EQ("glsl", vertex->getLanguage());
    EXPECT_EQ(Ogre::GPT_VERTEX_PROGRAM, vertex->getType());
    EXPECT_EQ("uniform mat4 cWorldViewProj;attribute vec4 vertex;void main(){gl_Position = cWorldViewProj * vertex;}",
              vertex->getSource());
    EXPECT_EQ("glsl", fragment->getLanguage());
    EXPECT_EQ(Ogre::GPT_FRAGMENT_PROGRAM, fragment->getType());
    EXPECT_EQ("uniform vec4 color;void main(){gl_FragColor = color;}", fragment->getSource());
    const Ogre::GpuProgramParameters::AutoConstantEntry* matrix =
        vertex->getDefaultParameters()->findAutoConstantEntry("cWorldViewProj");
    ASSERT_NE(nullptr, matrix);
    EXPECT_EQ(Ogre::GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX, matrix->paramType);
    EXPECT_EQ(Ogre::ColourValue(1, 1, 1, 1), constantOf(fragment->getDefaultParameters(), "color"));

    const struct
    {
        const char* name;
        Ogre::ColourValue colour;
    } materials[] = {{"selection_box_border", Ogre::ColourValue(0.9f, 0.9f, 1.0f, 0.8f)},
                    {"selection_box", Ogre::ColourValue(0.7f, 0.7f, 0.8f, 0.5f)}};
    for (const auto& entry : materials)
    {
        Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(entry.name, "Editor");
        ASSERT_TRUE(material) << entry.name;
        Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
        EXPECT_FALSE(pass->getLightingEnabled()) << entry.name;
        // A drag that reverses just one axis turns the quad's winding over; with either side
        // culled the rectangle would vanish for half of the drag directions.
        EXPECT_EQ(Ogre::CULL_NONE, pass->getCullingMode()) << entry.name;
        EXPECT_FALSE(pass->getDepthWriteEnabled()) << entry.name;
        EXPECT_FALSE(pass->getDepthCheckEnabled()) << entry.name;
        // Alpha blending: the fill's red 0.7 at alpha 0.5 adds 0.35 and keeps half of the scene's
        // red behind it.
        EXPECT_EQ(Ogre::SBF_SOURCE_ALPHA, pass->getSourceBlendFactor()) << entry.name;
        EXPECT_EQ(Ogre::SBF_ONE_MINUS_SOURCE_ALPHA, pass->getDestBlendFactor()) << entry.name;
        EXPECT_EQ("transparent_vs", pass->getVertexProgramName()) << entry.name;
        EXPECT_EQ("transparent_fs", pass->getFragmentProgramName()) << entry.name;
        // Both materials use the same two programs and differ in this parameter, which each pass
        // holds for itself; the program's default of white must not show through.
        EXPECT_EQ(entry.colour, constantOf(pass->getFragmentProgramParameters(), "color")) << entry.name;
    }
}

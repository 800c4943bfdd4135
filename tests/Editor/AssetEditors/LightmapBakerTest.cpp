// Bakes of small in-memory meshes in the running editor, checked byte by byte in the files they write.
#include "LightmapFixtures.h"
#include "Support/Editor/EditorSession.h"

#include "Editor/AssetEditors/LightmapBaker.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/Services/Engine.h"

#include <OgreEntity.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTexture.h>

#include <gtest/gtest.h>

#include <array>

namespace
{
using Rgb = std::array<int, 3>;

Rgb pixel(const std::vector<unsigned char>& rgb, int width, int x, int y)
{
    const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
}

Rgb grey(int value)
{
    return {value, value, value};
}

void bakeAndDelete(Ogre::Entity* entity, const std::string& folder, int size)
{
    for (LightmapBaker* baker : bakeEntityLightmaps(entity, folder, size))
        delete baker;
}

bool consoleHas(const std::string& part)
{
    for (const ConsoleMessage& message : consoleWindow->messages)
        if (message.text.find(part) != std::string::npos)
            return true;
    return false;
}

Ogre::Entity* entityOf(Ogre::SceneNode* node)
{
    return static_cast<Ogre::Entity*>(node->getAttachedObject(0));
}
}

TEST(LightmapBaker, aBoxShadowsAPlaneUnderTwoLightsAndTheSameBakeGivesTheSameBytes)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    engine.lightmapBlurRadius = 0.0f; // crisp edges, so each texel reads its own light
    // The floor covers u from 0 to 0.75: the columns from 24 on are a gap.
    Ogre::SceneNode* floor =
        placeFixture("Floor", makeFixtureMesh("Test/Floor", {fixtureQuad(-10, 5, -10, 10, 0, 0, 0.75f, 0, 1)}));
    placeFixture("Box", makeFixtureMesh("Test/Box", {fixtureBox({0, 1, 0}, 1)}));
    placeDirectionalLight("Sun", {0, -1, 0}, 0.5f, true);  // 0.4: the box's footprint is its shadow
    placeDirectionalLight("Moon", {1, -1, 0}, 0.5f, true); // 0.283 from -x: shadow from x = -1 to 3
    const std::string folder = editor.folder.path() + "/";
    bakeAndDelete(entityOf(floor), folder, 32);

    const std::string file = folder + "Floor_0.png";
    int width = 0, height = 0, depth = 0, colourType = 0;
    ASSERT_TRUE(readPngHeader(file, width, height, depth, colourType));
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(depth, 8);
    EXPECT_EQ(colourType, 2); // RGB, no alpha
    const std::vector<unsigned char> rgb = readPngRgb(file, width, height);
    ASSERT_EQ(rgb.size(), 32u * 32u * 3u);
    // Texel (i, j) has its centre at x = (i + 0.5) * 0.625 - 10, z = (j + 0.5) * 0.625 - 10.
    const struct
    {
        const char* what;
        int i, j;
        Rgb value;
    } texels[] = {
        {"lit by both: 0.2 + 0.4 + 0.283", 8, 8, grey(226)},
        {"in the moon's shadow only", 18, 15, grey(153)},
        {"under the box: both shadowed", 15, 15, grey(51)},
        {"beside the box along z: both lights", 15, 4, grey(226)},
        {"in the gap, filled from the floor's last column", 26, 8, grey(226)},
    };
    for (const auto& t : texels)
        EXPECT_EQ(pixel(rgb, 32, t.i, t.j), t.value) << t.what;

    // The sub-entity shows the file's image under the file's name.
    {
        const Ogre::TexturePtr texture = SubEntityData::getLightmapTexture(entityOf(floor)->getSubEntity(0));
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->getName(), file);
        EXPECT_EQ(texture->getWidth(), 32u);
    }

    const std::string first = readFileBytes(file);
    bakeAndDelete(entityOf(floor), folder, 32);
    EXPECT_EQ(readFileBytes(file), first);
    // With the blur too.
    engine.lightmapBlurRadius = 1.5f;
    bakeAndDelete(entityOf(floor), folder, 32);
    const std::string blurred = readFileBytes(file);
    EXPECT_NE(blurred, first);
    bakeAndDelete(entityOf(floor), folder, 32);
    EXPECT_EQ(readFileBytes(file), blurred);
    editor.stop();
}

TEST(LightmapBaker, eachSubEntityWritesItsOwnFileWithColumnsAlongUAndRowsAlongV)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    engine.lightmapBlurRadius = 0.0f;
    // No baked or mixed light: a realtime one does not count.
    placeDirectionalLight("Realtime", {0, -1, 0}, 1.0f, false);
    asEngineLight(engine.sceneManager->getLight("Realtime"))->lightMode = EngineLight::Realtime;
    Ogre::SceneNode* crate = placeFixture(
        "Crate", makeFixtureMesh("Test/Crate", {fixtureQuad(0, 1, 0, 1, 0, 0.5f, 1, 0.5f, 1),
                                                fixtureQuad(0, 1, 0, 1, 1, 0, 0.5f, 0, 0.5f),
                                                fixtureQuad(0, 1, 0, 1, 2, 0, 1, 0, 1)}));
    const std::string folder = editor.folder.path() + "/";
    bakeAndDelete(entityOf(crate), folder, 32);
    for (int k = 0; k < 3; ++k)
    {
        int width = 0, height = 0, depth = 0, colourType = 0;
        const std::string file = folder + "Crate_" + std::to_string(k) + ".png";
        ASSERT_TRUE(readPngHeader(file, width, height, depth, colourType)) << file;
        EXPECT_EQ(width, 32);
        EXPECT_EQ(height, 32);
        EXPECT_EQ(depth, 8);
        EXPECT_EQ(colourType, 2);
    }
    int width = 0, height = 0;
    const std::vector<unsigned char> upper = readPngRgb(folder + "Crate_0.png", width, height);
    ASSERT_EQ(upper.size(), 32u * 32u * 3u);
    // u and v from 0.5 to 1; the columns more than 5 texels before it stay black.
    EXPECT_EQ(pixel(upper, 32, 20, 20), grey(51));
    EXPECT_EQ(pixel(upper, 32, 2, 20), grey(0));
    EXPECT_EQ(pixel(upper, 32, 2, 2), grey(0));
    const std::vector<unsigned char> lower = readPngRgb(folder + "Crate_1.png", width, height);
    EXPECT_EQ(pixel(lower, 32, 5, 5), grey(51));
    const std::vector<unsigned char> whole = readPngRgb(folder + "Crate_2.png", width, height);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(pixel(whole, 32, x, y), grey(51)) << x << ", " << y;
    editor.stop();
}

TEST(LightmapBaker, imageColumnsFollowUAndRowsFollowVWithoutAFlip)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    engine.lightmapBlurRadius = 0.0f;
    placeDirectionalLight("Sun", {0, -1, 0}, 0.5f, false); // 153 on faces that look up, 51 on those that look down
    // One half of the lightmap on a face that looks up, the other on one that looks down.
    auto halves = [](bool alongU) {
        FixtureSubMesh up = alongU ? fixtureQuad(0, 1, 0, 1, 0, 0, 0.5f, 0, 1) : fixtureQuad(0, 1, 0, 1, 0, 0, 1, 0, 0.5f);
        FixtureSubMesh down = alongU ? fixtureQuad(0, 1, 0, 1, 0, 0.5f, 1, 0, 1) : fixtureQuad(0, 1, 0, 1, 0, 0, 1, 0.5f, 1);
        for (FixtureVertex& vertex : down.vertices)
        {
            vertex.normal = Ogre::Vector3::NEGATIVE_UNIT_Y;
            up.vertices.push_back(vertex);
        }
        for (uint32_t index : down.indices)
            up.indices.push_back(index + 4);
        return up;
    };
    Ogre::SceneNode* node = placeFixture("Halves", makeFixtureMesh("Test/Halves", {halves(true), halves(false)}));
    const std::string folder = editor.folder.path() + "/";
    bakeAndDelete(entityOf(node), folder, 32);
    int width = 0, height = 0;
    const std::vector<unsigned char> columns = readPngRgb(folder + "Halves_0.png", width, height);
    const std::vector<unsigned char> rows = readPngRgb(folder + "Halves_1.png", width, height);
    ASSERT_EQ(columns.size(), 32u * 32u * 3u);
    ASSERT_EQ(rows.size(), 32u * 32u * 3u);
    EXPECT_EQ(pixel(columns, 32, 4, 16), grey(153)); // u below 0.5: the left of the image
    EXPECT_EQ(pixel(columns, 32, 28, 16), grey(51));
    EXPECT_EQ(pixel(rows, 32, 16, 4), grey(153)); // v below 0.5: the top rows
    EXPECT_EQ(pixel(rows, 32, 16, 28), grey(51));
    editor.stop();
}

TEST(LightmapBaker, oddMeshesBakeOrSayWhyNot)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    engine.lightmapBlurRadius = 0.0f;
    placeDirectionalLight("Sun", {0, -1, 0}, 0.5f, false); // 0.6 on a face that looks up: 153

    // A triangle whose lightmap corners lie on one line: the third corner looks up, the others down.
    FixtureSubMesh degenerate;
    degenerate.vertices = {{{0, 0, 0}, {0, -1, 0}, {0.1f, 0.5f}},
                           {{1, 0, 0}, {0, -1, 0}, {0.9f, 0.5f}},
                           {{0, 0, 1}, {0, 1, 0}, {0.5f, 0.5f}}};
    degenerate.indices = {0, 1, 2};
    // 32-bit indices on the mesh's shared vertices, without normals.
    FixtureSubMesh bare = fixtureQuad(0, 1, 0, 1, 0, 0, 1, 0, 1);
    bare.wideIndices = true;
    bare.sharedVertices = true;
    bare.normals = false;
    FixtureSubMesh noLightmapSet = fixtureQuad(0, 1, 0, 1, 0, 0, 1, 0, 1);
    noLightmapSet.secondUvSet = false;
    Ogre::SceneNode* odd = placeFixture("Odd", makeFixtureMesh("Test/Odd", {degenerate, bare, noLightmapSet}));
    const std::string folder = editor.folder.path() + "/";
    bakeAndDelete(entityOf(odd), folder, 32);

    int width = 0, height = 0;
    const std::vector<unsigned char> line = readPngRgb(folder + "Odd_0.png", width, height);
    ASSERT_EQ(line.size(), 32u * 32u * 3u);
    // Columns 3 (u 0.1) to 28 (u 0.9) of row 16 (v 0.5), lit with the third corner's normal.
    for (int x = 3; x <= 28; ++x)
        EXPECT_EQ(pixel(line, 32, x, 16), grey(153)) << x;
    EXPECT_EQ(pixel(line, 32, 1, 5), grey(0)); // more than 5 texels from the line, before it in the pass

    const std::vector<unsigned char> bareLight = readPngRgb(folder + "Odd_1.png", width, height);
    ASSERT_EQ(bareLight.size(), 32u * 32u * 3u);
    EXPECT_EQ(pixel(bareLight, 32, 16, 16), grey(153)); // the face looks up
    EXPECT_TRUE(consoleHas("The object \"Odd\" (sub-entity 1) has no normals"));

    EXPECT_FALSE(FileSystemHelpers::fileExists(folder + "Odd_2.png"));
    EXPECT_TRUE(consoleHas("The object \"Odd\" (sub-entity 2) has no second texture-coordinate set"));
    EXPECT_FALSE(SubEntityData::getLightmapTexture(entityOf(odd)->getSubEntity(2)));

    // A size that is no power of two writes nothing.
    const std::string other = folder + "Other/";
    FileSystemHelpers::createDirectory(other, true);
    bakeAndDelete(entityOf(odd), other, 300);
    EXPECT_FALSE(FileSystemHelpers::fileExists(other + "Odd_0.png"));
    EXPECT_TRUE(consoleHas("its lightmap size 300 is not a power of two"));

    // A folder that cannot be written: said in the console.
    bakeAndDelete(entityOf(odd), folder + "Missing/", 32);
    EXPECT_TRUE(consoleHas("The lightmap \"" + folder + "Missing/Odd_0.png\" cannot be written"));
    editor.stop();
}

/*
 * Creates cubemaps in a started engine, by call or from script text, and checks the text they are
 * written as, the cube textures they build and the errors their scripts report. Assets written
 * before start() are compiled during start-up, whose messages are read from Editor.log. Text
 * passed to compile() afterwards goes straight to the cubemap manager, and its messages are
 * collected by the listener that start() attaches last. Setting a face makes a cubemap rebuild: it
 * shows a placeholder 32 texels wide until all six faces can be loaded, so the tests tell the two
 * states apart by width.
 */
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/Cubemap.h"
#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/OgreExtensions/CubemapSerializer.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreHardwarePixelBuffer.h>
#include <OgreImage.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreTextureManager.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
const char* const GROUP = "Assets";

// Gathers the messages logged while it is attached, one to a line, so a test can search them
// together. Nothing empties the text between the steps of a test.
class LogCapture : public Ogre::LogListener
{
public:
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool, const Ogre::String&, bool&) override
    {
        text += message + "\n";
    }
    std::string text;
};

// The whole engine started on a project whose assets the test writes first.
class CubemapTest : public ::testing::Test
{
protected:
    // The listener is attached after start-up, so messages from compiling the project's own files
    // are not in the captured text.
    void start()
    {
        ASSERT_TRUE(host.startWithResources()) << host.error;
        Ogre::LogManager::getSingleton().getDefaultLog()->addListener(&log);
    }

    // The listener is a member of the fixture, so it has to leave the log before it is destroyed.
    void TearDown() override
    {
        // The log manager may not exist if the engine failed to start, and then there is nothing
        // to detach from.
        if (Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr())
            logs->getDefaultLog()->removeListener(&log);
    }

    void writeAsset(const std::string& name, const std::string& text) { project.writeFile("Assets/" + name, text); }

    // A one-colour PNG in the assets folder, named by its path there and found from then on.
    void writeFace(const std::string& name, Ogre::uint32 width, Ogre::uint32 height, const Ogre::ColourValue& colour)
    {
        // The name may hold a folder, as in "Faces/front.png", and saving does not create it.
        std::filesystem::create_directories(std::filesystem::path(project.path() + "Assets/" + name).parent_path());
        Ogre::Image image;
        image.create(Ogre::PF_BYTE_RGBA, width, height);
        for (Ogre::uint32 y = 0; y < height; ++y)
            for (Ogre::uint32 x = 0; x < width; ++x)
                image.setColourAt(colour, x, y, 0);
        // OGRE chooses the image format by the file's suffix, so the name has to end in .png.
        image.save(project.path() + "Assets/" + name);
        // Files written after start-up are found once the assets folder is indexed again.
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        groups.removeResourceLocation(engine.getAssetsPath(), GROUP);
        groups.addResourceLocation(engine.getAssetsPath(), "FileSystem", GROUP, true, false);
    }

    void compile(const std::string& text, const std::string& file = "test.cubemap")
    {
        // The stream reads the bytes of the text in place, without copying or freeing them, so the
        // text must live until parsing is done. The file name given here is the one that error
        // messages and the cubemap's origin report.
        Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream(file, (void*)text.data(), text.size()));
        CubemapManager::getSingleton().parseScript(stream, GROUP);
    }

    CubemapPtr cubemap(const std::string& name) { return CubemapManager::getSingleton().getByName(name, GROUP); }

    // The colour in the middle of one face (OGRE's cube face number) of a cube texture.
    static Ogre::ColourValue faceColour(const Ogre::TexturePtr& texture, size_t face)
    {
        // The copy has the texture's own size, so the blit does not scale. For a face 16 texels
        // wide, the texel read is the one at 8, 8.
        Ogre::Image image;
        image.create(Ogre::PF_BYTE_RGBA, static_cast<Ogre::uint32>(texture->getWidth()),
                     static_cast<Ogre::uint32>(texture->getHeight()));
        texture->getBuffer(face, 0)->blitToMemory(image.getPixelBox());
        return image.getColourAt(texture->getWidth() / 2, texture->getHeight() / 2, 0);
    }

    // The host is built from the folder's path and so must be declared after it. Destruction runs
    // the other way round, which keeps the folder until the host is gone.
    TempFolder project{"cubemap"};
    EngineTestHost host{project.path()};
    LogCapture log;
};

// Compared with the exported file character by character, so the order of the properties, the tabs
// and the last newline all count.
const char* const writtenSky = "cubemap Sky/Day.cubemap\n"
                               "{\n"
                               "\ttexture_front Sky/front.png\n"
                               "\ttexture_back Sky/back.png\n"
                               "\ttexture_left Sky/left.png\n"
                               "\ttexture_right Sky/right.png\n"
                               "\ttexture_up Sky/up.png\n"
                               "\ttexture_down Sky/down.png\n"
                               "\tuv_type combinedUVW\n"
                               "}\n";
}

TEST_F(CubemapTest, aWrittenCubemapIsTenLinesAndReadsBackWithItsFacesAndUvType)
{
    start();
    CubemapPtr sky = CubemapManager::getSingleton().create("Sky/Day.cubemap", GROUP);
    sky->setTextureFront("Sky/front.png");
    sky->setTextureBack("Sky/back.png");
    sky->setTextureLeft("Sky/left.png");
    sky->setTextureRight("Sky/right.png");
    sky->setTextureUp("Sky/up.png");
    sky->setTextureDown("Sky/down.png");
    sky->setUvType(Cubemap::CombinedUVW);
    const std::string path = project.filePath("Assets/Sky/Day.cubemap");
    // A file already stands at the target path, so the export has to replace its contents and not
    // add to them.
    project.writeFile("Assets/Sky/Day.cubemap", "old contents");

    ASSERT_TRUE(CubemapSerializer().exportCubemap(sky, path));
    EXPECT_EQ(writtenSky, project.readFile("Assets/Sky/Day.cubemap"));

    // The manager refuses a second cubemap of the same name, so the first must go before its text
    // is compiled. The values checked below then come from the script and not from the object that
    // wrote it.
    CubemapManager::getSingleton().remove(sky);
    sky.reset();
    compile(project.readFile("Assets/Sky/Day.cubemap"), "Sky/Day.cubemap");
    CubemapPtr read = cubemap("Sky/Day.cubemap");
    ASSERT_TRUE(read);
    EXPECT_EQ("Sky/front.png", read->getTextureFront());
    EXPECT_EQ("Sky/back.png", read->getTextureBack());
    EXPECT_EQ("Sky/left.png", read->getTextureLeft());
    EXPECT_EQ("Sky/right.png", read->getTextureRight());
    EXPECT_EQ("Sky/up.png", read->getTextureUp());
    EXPECT_EQ("Sky/down.png", read->getTextureDown());
    EXPECT_EQ(Cubemap::CombinedUVW, read->getUvType());
    // The origin is the file name handed to compile(), not something read from the script.
    EXPECT_EQ("Sky/Day.cubemap", read->getOrigin());
    EXPECT_EQ(std::string::npos, log.text.find("Compiler error")) << log.text;
}

// Empty names and names with blanks are written quoted and read back as they were, without errors.
TEST_F(CubemapTest, emptyNamesAndNamesWithBlanksAreQuotedAndReadBackAsWritten)
{
    start();
    CubemapPtr blank = CubemapManager::getSingleton().create("Blank.cubemap", GROUP);
    // No property was set on this cubemap, so the text also shows the defaults: six empty faces
    // and separateUV.
    std::string text = CubemapSerializer::write(*blank);
    EXPECT_EQ("cubemap Blank.cubemap\n{\n\ttexture_front \"\"\n\ttexture_back \"\"\n\ttexture_left \"\"\n"
              "\ttexture_right \"\"\n\ttexture_up \"\"\n\ttexture_down \"\"\n\tuv_type separateUV\n}\n",
              text);
    CubemapManager::getSingleton().remove(blank);
    blank.reset();
    compile(text, "Blank.cubemap");
    CubemapPtr read = cubemap("Blank.cubemap");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->getTextureFront().empty());
    EXPECT_TRUE(read->getTextureDown().empty());
    EXPECT_EQ(Cubemap::SeparateUV, read->getUvType());

    CubemapPtr spaced = CubemapManager::getSingleton().create("Evening Sky.cubemap", GROUP);
    spaced->setTextureFront("Sky/front face.png");
    spaced->setTextureUp("Sky/up.png");
    text = CubemapSerializer::write(*spaced);
    // Position 0 means that the text opens with the quoted name and that nothing comes before it.
    EXPECT_EQ(0u, text.find("cubemap \"Evening Sky.cubemap\"\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\ttexture_front \"Sky/front face.png\"\n")) << text;
    // A name without a blank stays unquoted, even beside a quoted one in the same cubemap.
    EXPECT_NE(std::string::npos, text.find("\ttexture_up Sky/up.png\n")) << text;
    CubemapManager::getSingleton().remove(spaced);
    spaced.reset();
    compile(text, "Evening Sky.cubemap");
    read = cubemap("Evening Sky.cubemap");
    ASSERT_TRUE(read);
    EXPECT_EQ("Sky/front face.png", read->getTextureFront());
    EXPECT_EQ("Sky/up.png", read->getTextureUp());
    EXPECT_TRUE(read->getTextureBack().empty());
    EXPECT_EQ(std::string::npos, log.text.find("Compiler error")) << log.text;
    // This is the error for a property with no value at all, so an empty pair of quotes must count
    // as a value.
    EXPECT_EQ(std::string::npos, log.text.find("string expected")) << log.text;
}

TEST_F(CubemapTest, eachMalformedPropertyIsReportedAndChangesNothingWhileTheRestIsRead)
{
    start();
    // Good and bad properties are mixed so that each bad one has an earlier or later good value to
    // compare with. The script continues after every error, up to the face name with a blank at
    // its end.
    compile("cubemap Errors.cubemap\n"
            "{\n"
            "\ttexture_front first.png\n"
            "\ttexture_front a b\n"
            "\ttexture_back2 x\n"
            "\ttexture_back back.png\n"
            "\tuv_type\n"
            "\tuv_type combinedUVW\n"
            "\tuv_type sideways\n"
            "\tuv_type separateUV separateUV\n"
            "\ttexture_up \"with blank.png\"\n"
            "}\n",
            "Errors.cubemap");
    CubemapPtr read = cubemap("Errors.cubemap");
    ASSERT_TRUE(read);
    // The later texture_front with two values is rejected as a whole; it does not set the face to
    // "a".
    EXPECT_EQ("first.png", read->getTextureFront());
    EXPECT_EQ("back.png", read->getTextureBack());
    EXPECT_EQ("with blank.png", read->getTextureUp());
    // This value comes from the one well-formed uv_type. The unknown word and the doubled
    // separateUV after it both leave it as it was.
    EXPECT_EQ(Cubemap::CombinedUVW, read->getUvType());

    // The number in brackets is the script's own line, with the cubemap header as 1. The first
    // texture_front is therefore 3 and the faulty one 4.
    const char* const expected[] = {
        "fewer parameters expected in Errors.cubemap(4): texture_front only supports 1 arguments",
        "unexpected token in Errors.cubemap(5): token \"texture_back2\" is not recognized",
        "string expected in Errors.cubemap(7)",
        "fewer parameters expected in Errors.cubemap(10): uv_type only supports 1 arguments",
    };
    for (const char* message : expected)
        EXPECT_NE(std::string::npos, log.text.find(message)) << message << "\n" << log.text;
}

TEST_F(CubemapTest, sixFaceImagesBuildASquareCubeTextureOfTheFrontSizeWithEachImageOnItsFace)
{
    start();
    struct Face
    {
        const char* name;
        Ogre::ColourValue colour;
        size_t cubeFace; // OGRE's: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z
    };
    // Every face has a different colour, so two images swapped between faces would show up. Left
    // belongs on -X, number 1, and right on +X, number 0.
    const Face faces[] = {{"Faces/front.png", Ogre::ColourValue(1, 0, 0), 4},
                          {"Faces/back.png", Ogre::ColourValue(0, 1, 0), 5},
                          {"Faces/left.png", Ogre::ColourValue(0, 0, 1), 1},
                          {"Faces/right.png", Ogre::ColourValue(1, 1, 0), 0},
                          {"Faces/up.png", Ogre::ColourValue(0, 1, 1), 2},
                          {"Faces/down.png", Ogre::ColourValue(1, 0, 1), 3}};
    // The front image is 16 by 8 and the others 32 by 32. A result of 16 by 16 can then come from
    // neither the front's height nor the size of the other faces.
    writeFace(faces[0].name, 16, 8, faces[0].colour);
    for (size_t i = 1; i < 6; ++i)
        writeFace(faces[i].name, 32, 32, faces[i].colour);

    CubemapPtr sky = CubemapManager::getSingleton().create("Sky.cubemap", GROUP);
    sky->setTextureFront(faces[0].name);
    sky->setTextureBack(faces[1].name);
    sky->setTextureLeft(faces[2].name);
    sky->setTextureRight(faces[3].name);
    sky->setTextureUp(faces[4].name);
    // One face is still unnamed here, so this is the placeholder. Keeping the handle also ensures
    // that the texture built next has a different address.
    Ogre::TexturePtr placeholder = sky->getTexture();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(Ogre::TEX_TYPE_CUBE_MAP, placeholder->getTextureType());
    EXPECT_EQ(32u, placeholder->getWidth());
    EXPECT_EQ(32u, placeholder->getHeight());

    sky->setTextureDown(faces[5].name);
    Ogre::TexturePtr built = sky->getTexture();
    ASSERT_TRUE(built);
    EXPECT_NE(placeholder, built);
    EXPECT_EQ(Ogre::TEX_TYPE_CUBE_MAP, built->getTextureType());
    // The front face's larger side, since GL cube faces are square; the other faces are scaled to it.
    EXPECT_EQ(16u, built->getWidth());
    EXPECT_EQ(16u, built->getHeight());
    EXPECT_EQ("Sky.cubemap", built->getName());
    // The built texture is registered under the cubemap's own name, so it can be found there by
    // name as well.
    EXPECT_EQ(built, Ogre::TextureManager::getSingleton().getByName("Sky.cubemap", GROUP));
    // Setting faces and asking for the texture build it without loading the cubemap resource
    // itself.
    EXPECT_EQ(Ogre::Resource::LOADSTATE_UNLOADED, sky->getLoadingState());
    for (const Face& face : faces)
    {
        const Ogre::ColourValue colour = faceColour(built, face.cubeFace);
        // The tolerance of 0.02 is about five steps of an 8-bit channel, which leaves room for
        // rounding when images are scaled and copied.
        EXPECT_NEAR(face.colour.r, colour.r, 0.02f) << face.name;
        EXPECT_NEAR(face.colour.g, colour.g, 0.02f) << face.name;
        EXPECT_NEAR(face.colour.b, colour.b, 0.02f) << face.name;
        // The faces leave the texture manager once copied.
        EXPECT_FALSE(Ogre::TextureManager::getSingleton().resourceExists(face.name, GROUP)) << face.name;
    }

    // Unloading drops the cube texture; asking for it builds it again.
    sky->load();
    // OGRE ignores unload() on a resource that is not loaded, which is why load() has to come just
    // before it.
    sky->unload();
    EXPECT_FALSE(Ogre::TextureManager::getSingleton().resourceExists("Sky.cubemap", GROUP));
    EXPECT_EQ(16u, sky->getTexture()->getWidth());
}

TEST_F(CubemapTest, aFaceThatCannotBeLoadedLeavesThePlaceholder)
{
    start();
    writeFace("front.png", 8, 8, Ogre::ColourValue::White);
    writeAsset("broken.png", "not an image");
    CubemapPtr sky = CubemapManager::getSingleton().create("Broken.cubemap", GROUP);
    // Five faces get a good image, so the down face alone decides whether the cube can be built.
    for (auto setter : {&Cubemap::setTextureFront, &Cubemap::setTextureBack, &Cubemap::setTextureLeft,
                        &Cubemap::setTextureRight, &Cubemap::setTextureUp})
        (sky.get()->*setter)("front.png");
    sky->setTextureDown("broken.png");
    ASSERT_TRUE(sky->getTexture());
    EXPECT_EQ(32u, sky->getTexture()->getWidth());
    sky->setTextureDown("missing.png");
    EXPECT_EQ(32u, sky->getTexture()->getWidth());
    // A failed face leaves no lasting mark: once it names a good image, the next rebuild gives the
    // full 8-texel cube.
    sky->setTextureDown("front.png");
    EXPECT_EQ(8u, sky->getTexture()->getWidth());
}

TEST_F(CubemapTest, aDuplicateCubemapNameIsACompileErrorAndStartUpGoesOn)
{
    // The two definitions differ in uv_type, but the test does not depend on which file is
    // compiled first.
    writeAsset("A.cubemap", "cubemap Same.cubemap\n{\n\tuv_type combinedUVW\n}\n");
    writeAsset("B.cubemap", "cubemap Same.cubemap\n{\n\tuv_type separateUV\n}\ncubemap After.cubemap\n{\n}\n");
    writeAsset("Later.material", "material Later\n{\n}\n");
    start();
    // The duplicate is met during start-up, before the listener is attached, so its message has to
    // be looked up in the log file.
    const std::string startLog = readWholeFile(project.filePath("Editor.log"));

    CubemapPtr same = cubemap("Same.cubemap");
    ASSERT_TRUE(same);
    EXPECT_TRUE(cubemap("After.cubemap"));
    // Materials are compiled after cubemaps, so finding this one shows that the error did not cut
    // start-up short.
    EXPECT_TRUE(Ogre::MaterialManager::getSingleton().resourceExists("Later", GROUP));
    EXPECT_NE(std::string::npos, startLog.find("Cubemap with the name Same.cubemap already exists.")) << startLog;

    // A later compilation of the same name (the asset browser's) is refused the same way, without throwing.
    const int uvType = same->getUvType();
    // The refused definition also holds an invalid uv_type, and the existing cubemap must come
    // through with its object and value unchanged.
    EXPECT_NO_THROW(compile("cubemap Same.cubemap\n{\n\tuv_type sideways\n}\n", "Again.cubemap"));
    EXPECT_NE(std::string::npos,
              log.text.find("object allocation error in Again.cubemap(1): Cubemap with the name Same.cubemap "
                            "already exists."))
        << log.text;
    EXPECT_EQ(same, cubemap("Same.cubemap"));
    EXPECT_EQ(uvType, same->getUvType());
}

TEST_F(CubemapTest, theManagerLoadsBetweenTexturesAndMaterialsAndLoadCreatesAMissingCubemap)
{
    start();
    CubemapManager& manager = CubemapManager::getSingleton();
    EXPECT_EQ("Cubemap", manager.getResourceType());
    // OGRE gives textures the order 75 and materials 100, so 90 has cubemaps ready before the
    // materials that refer to them.
    EXPECT_FLOAT_EQ(90.0f, manager.getLoadingOrder());
    EXPECT_EQ(&manager, Ogre::ResourceGroupManager::getSingleton()._getResourceManager("Cubemap"));

    // No script defines this cubemap, so load() has to create it. The second call with the same
    // name gives back the same object.
    CubemapPtr loaded = manager.load("Loaded.cubemap", GROUP);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->isLoaded());
    EXPECT_EQ(32u, loaded->getTexture()->getWidth());
    EXPECT_EQ(loaded, manager.load("Loaded.cubemap", GROUP));
    EXPECT_EQ(48u, loaded->getSize());
    loaded->setTextureFront("a.png");
    loaded->setTextureDown("b");
    // Setting a face drops the loaded state, so the cubemap is loaded again before its size is
    // read.
    EXPECT_FALSE(loaded->isLoaded());
    loaded->load();
    // The size grows by the length of the face names: 48 with none, plus 5 for "a.png" and 1 for
    // "b", makes 54.
    EXPECT_EQ(48u + 5u + 1u, loaded->getSize());

    Ogre::NameValuePairList withPath{{"Path", "Skies/"}};
    // The origin is put together from the path, the name and the suffix: "Skies/" and "Night" give
    // "Skies/Night.cubemap".
    EXPECT_EQ("Skies/Night.cubemap", manager.create("Night", GROUP, false, nullptr, &withPath)->getOrigin());
    Ogre::NameValuePairList withoutPath{{"Other", "x"}};
    // Parameters may be left out altogether, but a list that is given must contain Path. The check
    // after this one makes sure that the failed creation leaves no cubemap registered.
    EXPECT_THROW(manager.create("Broken", GROUP, false, nullptr, &withoutPath), std::out_of_range);
    EXPECT_FALSE(manager.resourceExists("Broken", GROUP));
}

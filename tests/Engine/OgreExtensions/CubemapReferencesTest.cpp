/*
 * Starts the engine on material scripts that hold cubemap_ref attributes and checks which texture
 * each unit shows, which unit a cubemap is linked to and what the material writer puts out. Each
 * test passes its scripts to start(), which must come first because it writes the assets, starts
 * the engine and fetches the shared cubemap handle. Setting a face makes a cubemap build a new
 * texture and pass it to its one linked unit. The tests therefore set a face, even one naming a
 * missing file, to force a rebuild and compare the texture shown before and after.
 */
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/OgreExtensions/CubemapReferences.h"
#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/OgreExtensions/MaterialScriptWriter.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreImage.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
const char* const GROUP = "Assets";

class LogCapture : public Ogre::LogListener
{
public:
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool, const Ogre::String&, bool&) override
    {
        text += message + "\n";
    }
    std::string text;
};

// The body is pasted in as it is, so each of its lines must bring its own tabs and end in a
// newline. Without that last newline the closing brace would land on the attribute's line.
std::string unitMaterial(const std::string& name, const std::string& unitBody)
{
    return "material " + name + "\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\ttexture_unit\n\t\t\t{\n" + unitBody +
           "\t\t\t}\n\t\t}\n\t}\n}\n";
}

// The engine started on a project with the cubemap "Sky.cubemap" (no faces yet) and materials whose units refer
// to it, all compiled by the resource set-up as the editor starts.
class CubemapReferencesTest : public ::testing::Test
{
protected:
    // The files are written before the host starts, because the start-up pass is what compiles
    // them. Materials land in the file in the order given, and tests rely on that order to know
    // which unit is linked last.
    void start(const std::string& materials)
    {
        project.writeFile("Assets/Sky.cubemap", "cubemap Sky.cubemap\n{\n}\n");
        project.writeFile("Assets/Other.cubemap", "cubemap Other.cubemap\n{\n}\n");
        project.writeFile("Assets/Test.material", materials);
        ASSERT_TRUE(host.startWithResources()) << host.error;
        startLog = readWholeFile(project.filePath("Editor.log"));
        sky = CubemapManager::getSingleton().getByName("Sky.cubemap", GROUP);
        ASSERT_TRUE(sky);
    }

    // Lets go of the cubemap while the host member, and the engine it started, still exist.
    void TearDown() override { sky.reset(); }

    static Ogre::MaterialPtr material(const std::string& name)
    {
        return Ogre::MaterialManager::getSingleton().getByName(name, GROUP);
    }

    // Gives null for an unknown material. Otherwise it takes the first unit of the first pass,
    // which is where unitMaterial() puts its single unit.
    static Ogre::TextureUnitState* unitOf(const std::string& name)
    {
        Ogre::MaterialPtr found = material(name);
        return found ? found->getTechnique(0)->getPass(0)->getTextureUnitState(0) : nullptr;
    }

    // A unit with no frames, or with several, gives a null pointer. A comparison with a cubemap's
    // texture then simply fails instead of asking for a frame that is not there.
    static Ogre::TexturePtr shown(const Ogre::TextureUnitState* unit)
    {
        return unit->getNumFrames() == 1 ? unit->_getTexturePtr(0) : Ogre::TexturePtr();
    }

    // Six faces of 8 by 8 texels written into the assets and set, which builds a full cube texture.
    void giveSkyFaces()
    {
        std::filesystem::create_directories(project.path() + "Assets/Faces");
        Ogre::Image image;
        // The pixels are left unfilled because the tests look at the texture's size and not at its
        // colours.
        image.create(Ogre::PF_BYTE_RGBA, 8, 8);
        image.save(project.path() + "Assets/Faces/face.png");
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        // The folder is indexed when its location is added, so taking it out and adding it again
        // lets the new image be found.
        groups.removeResourceLocation(engine.getAssetsPath(), GROUP);
        groups.addResourceLocation(engine.getAssetsPath(), "FileSystem", GROUP, true, false);
        // The setters run one by one and each triggers a rebuild. The cube is complete after the
        // sixth, since a cubemap with a face still unnamed shows a placeholder.
        for (auto setter : {&Cubemap::setTextureFront, &Cubemap::setTextureBack, &Cubemap::setTextureLeft,
                            &Cubemap::setTextureRight, &Cubemap::setTextureUp, &Cubemap::setTextureDown})
            (sky.get()->*setter)("Faces/face.png");
        ASSERT_EQ(8u, sky->getTexture()->getWidth());
    }

    // The folder is declared before the host because the host is built from its path. Members are
    // destroyed in reverse order, so the folder also outlives the host.
    TempFolder project{"cubemap-references"};
    EngineTestHost host{project.path()};
    std::string startLog;
    CubemapPtr sky;
};
}

TEST_F(CubemapReferencesTest, aUnitWithCubemapRefShowsTheCubeTextureFollowsRebuildsAndIsWrittenByReference)
{
    start(unitMaterial("Mirror", "\t\t\t\tcubemap_ref Sky.cubemap\n"));
    Ogre::TextureUnitState* unit = unitOf("Mirror");
    ASSERT_TRUE(unit);
    // The link is checked from both ends: the unit knows its cubemap and the cubemap knows its
    // unit.
    EXPECT_EQ(sky, CubemapReferences::getCubemap(unit));
    EXPECT_EQ(unit, sky->getLinkedTextureUnit());
    ASSERT_TRUE(shown(unit));
    EXPECT_EQ(sky->getTexture(), shown(unit));
    EXPECT_EQ(Ogre::TEX_TYPE_CUBE_MAP, unit->getTextureType());

    giveSkyFaces();
    // Nothing was called on the unit since the faces were set, so the new texture can have reached
    // it through the link alone.
    EXPECT_EQ(sky->getTexture(), shown(unit));
    EXPECT_EQ(8u, shown(unit)->getWidth());

    const std::string text = MaterialScriptWriter::write(material("Mirror"));
    EXPECT_NE(std::string::npos, text.find("\n\t\t\t\tcubemap_ref Sky.cubemap\n")) << text;
    // The tab before and the blank after the word keep this search from matching the texture_unit
    // line, which is part of the output.
    EXPECT_EQ(std::string::npos, text.find("\ttexture ")) << text;
    EXPECT_EQ(std::string::npos, text.find("cubic_texture")) << text;
}

TEST_F(CubemapReferencesTest, theOrderOfTextureAndCubemapRefAttributesDecidesTheFrames)
{
    // Three of these materials refer to the existing cubemap, and the one named RefThenTexture
    // stands last so that it ends up holding the link.
    start(unitMaterial("TextureThenRef", "\t\t\t\ttexture a.png\n\t\t\t\tcubemap_ref Sky.cubemap\n") +
          unitMaterial("Unknown", "\t\t\t\ttexture a.png\n\t\t\t\tcubemap_ref Nowhere.cubemap\n") +
          unitMaterial("FirstWordOnly", "\t\t\t\tcubemap_ref Sky.cubemap extra words\n") +
          unitMaterial("BlankInName", "\t\t\t\tcubemap_ref Sky with blank.cubemap\n") +
          unitMaterial("RefThenTexture", "\t\t\t\tcubemap_ref Sky.cubemap\n\t\t\t\ttexture a.png\n"));
    // Neither an unknown cubemap nor extra words after the name count as a compile error.
    EXPECT_EQ(std::string::npos, startLog.find("Compiler error")) << startLog;
    EXPECT_EQ(std::string::npos, startLog.find("ScriptCompiler -")) << startLog;

    // This unit has lost the link to a later material, but it keeps the texture it was given
    // because no rebuild has happened yet.
    EXPECT_EQ(sky->getTexture(), shown(unitOf("TextureThenRef")));
    EXPECT_EQ(sky->getTexture(), shown(unitOf("FirstWordOnly")));
    // A missing cubemap shows nothing, yet its name is kept and written back.
    const std::pair<const char*, const char*> missing[] = {{"Unknown", "\n\t\t\t\tcubemap_ref Nowhere.cubemap\n"},
                                                           {"BlankInName", "\n\t\t\t\tcubemap_ref Sky\n"}};
    // An unquoted name ends at its first blank, so "Sky with blank.cubemap" asks for a cubemap
    // called Sky, which does not exist.
    for (const auto& [name, reference] : missing)
    {
        EXPECT_EQ(0u, unitOf(name)->getNumFrames()) << name;
        EXPECT_FALSE(CubemapReferences::getCubemap(unitOf(name))) << name;
        const std::string text = MaterialScriptWriter::write(material(name));
        EXPECT_NE(std::string::npos, text.find(reference)) << text;
        EXPECT_EQ(std::string::npos, text.find("\ttexture ")) << text;
    }

    // The named texture stands until the cubemap next rebuilds, and the unit is still written by reference.
    Ogre::TextureUnitState* later = unitOf("RefThenTexture");
    EXPECT_EQ("a.png", later->getTextureName());
    // Naming a texture replaces the unit's frames but does not end the link.
    EXPECT_EQ(later, sky->getLinkedTextureUnit());
    const std::string text = MaterialScriptWriter::write(material("RefThenTexture"));
    EXPECT_NE(std::string::npos, text.find("cubemap_ref Sky.cubemap")) << text;
    EXPECT_EQ(std::string::npos, text.find("\ttexture ")) << text;
    sky->setTextureFront("Faces/missing.png");
    EXPECT_EQ(sky->getTexture(), shown(later));
}

TEST_F(CubemapReferencesTest, aCubemapNameWithABlankIsWrittenQuotedAndReadBack)
{
    // Written ahead of start() so that the start-up compilation finds it along with the standard
    // files.
    project.writeFile("Assets/Evening Sky.cubemap", "cubemap \"Evening Sky.cubemap\"\n{\n}\n");
    start(unitMaterial("Evening", "\t\t\t\tcubemap_ref \"Evening Sky.cubemap\"\n"));
    CubemapPtr evening = CubemapManager::getSingleton().getByName("Evening Sky.cubemap", GROUP);
    ASSERT_TRUE(evening);
    EXPECT_EQ(evening, CubemapReferences::getCubemap(unitOf("Evening")));
    const std::string text = MaterialScriptWriter::write(material("Evening"));
    EXPECT_NE(std::string::npos, text.find("\n\t\t\t\tcubemap_ref \"Evening Sky.cubemap\"\n")) << text;
    EXPECT_EQ(std::string::npos, startLog.find("Compiler error")) << startLog;
}

TEST_F(CubemapReferencesTest, onlyTheUnitLinkedLastReceivesRebuildsAndACloneKeepsItsOldTexture)
{
    start(unitMaterial("First", "\t\t\t\tcubemap_ref Sky.cubemap\n") +
          unitMaterial("Last", "\t\t\t\tcubemap_ref Sky.cubemap\n"));
    // The clone takes over the texture and the reference, while the link stays with the unit it
    // was copied from.
    Ogre::MaterialPtr copy = MaterialExtensions::cloneMaterial(material("Last"), "LastCopy");
    Ogre::TextureUnitState* first = unitOf("First");
    Ogre::TextureUnitState* last = unitOf("Last");
    Ogre::TextureUnitState* cloned = unitOf("LastCopy");
    // Holding this handle keeps the old texture alive, so the later comparison cannot be fooled by
    // a new texture at the same address.
    const Ogre::TexturePtr before = sky->getTexture();
    ASSERT_EQ(before, shown(first));
    ASSERT_EQ(before, shown(cloned));
    EXPECT_EQ(last, sky->getLinkedTextureUnit());
    EXPECT_EQ(sky, CubemapReferences::getCubemap(cloned));

    sky->setTextureFront("Faces/missing.png");
    const Ogre::TexturePtr after = sky->getTexture();
    EXPECT_NE(before, after);
    EXPECT_EQ(after, shown(last));
    EXPECT_EQ(before, shown(first));
    EXPECT_EQ(before, shown(cloned));

    // Giving an unlinked unit another cubemap still ends the first cubemap's link.
    CubemapPtr other = CubemapManager::getSingleton().getByName("Other.cubemap", GROUP);
    CubemapReferences::setCubemap(first, other);
    // The link ended here belonged to the other material's unit, so after this call no unit
    // follows the first cubemap.
    EXPECT_EQ(nullptr, sky->getLinkedTextureUnit());
    EXPECT_EQ(first, other->getLinkedTextureUnit());
    EXPECT_EQ(other->getTexture(), shown(first));
    sky->setTextureBack("Faces/missing.png");
    EXPECT_EQ(after, shown(last));

    // No cubemap: the unit is left without frames and no longer written by reference.
    CubemapReferences::setCubemap(first, CubemapPtr());
    EXPECT_EQ(0u, first->getNumFrames());
    EXPECT_EQ(nullptr, other->getLinkedTextureUnit());
    EXPECT_FALSE(CubemapReferences::getCubemap(first));
}

TEST_F(CubemapReferencesTest, aRemovedUnitOrMaterialIsUnlinkedAndNeverReceivesARebuild)
{
    // Each material gets its own cubemap, so removing a unit and removing a material are tested
    // independently.
    start(unitMaterial("Removed", "\t\t\t\tcubemap_ref Sky.cubemap\n") +
          unitMaterial("Kept", "\t\t\t\tcubemap_ref Other.cubemap\n"));
    CubemapPtr other = CubemapManager::getSingleton().getByName("Other.cubemap", GROUP);

    // The unit goes while its material stays: the link must not reach the freed unit.
    Ogre::Pass* pass = material("Kept")->getTechnique(0)->getPass(0);
    ASSERT_EQ(pass->getTextureUnitState(0), other->getLinkedTextureUnit());
    pass->removeTextureUnitState(0);
    EXPECT_EQ(nullptr, other->getLinkedTextureUnit());
    EXPECT_NO_THROW(other->setTextureFront("Faces/missing.png"));
    // A new unit of the same material does not inherit the link.
    Ogre::TextureUnitState* fresh = pass->createTextureUnitState("a.png");
    EXPECT_EQ(nullptr, other->getLinkedTextureUnit());
    EXPECT_FALSE(CubemapReferences::getCubemap(fresh));
    other->setTextureBack("Faces/missing.png");
    // Had the new unit taken over the link, the rebuild would have replaced this texture name.
    EXPECT_EQ("a.png", fresh->getTextureName());

    // The material goes from the manager while a handle keeps it alive: its unit keeps its texture.
    Ogre::MaterialPtr held = material("Removed");
    Ogre::TextureUnitState* unit = unitOf("Removed");
    const Ogre::TexturePtr before = sky->getTexture();
    ASSERT_EQ(unit, sky->getLinkedTextureUnit());
    Ogre::MaterialManager::getSingleton().remove(held);
    // The link ends on removal from the manager, although the handle still keeps the material and
    // its unit alive.
    EXPECT_EQ(nullptr, sky->getLinkedTextureUnit());
    sky->setTextureFront("Faces/missing.png");
    EXPECT_EQ(before, shown(unit));

    // And once the material itself is destroyed, rebuilding touches nothing.
    const Ogre::String name = "Removed";
    // This gives up the handle that kept the material alive, so the unit pointer taken from it
    // must not be used from here on.
    held.reset();
    EXPECT_NO_THROW(sky->setTextureBack("Faces/missing.png"));
    EXPECT_EQ(nullptr, sky->getLinkedTextureUnit());
    EXPECT_FALSE(material(name));
}

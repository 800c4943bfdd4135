/*
 * Checks the rules that the script API's native calls share: how an exception ends, which asset
 * paths a script may name, and how links between managed and native objects and texts cross over.
 * The tests call the API helpers directly and read their console errors from the fixture's log.
 * That log keeps growing within a test, so counts add up unless a test clears it.
 */
#include "ScriptApiTestSupport.h"

#include "Engine/Scripting/Api/ApiSupport.h"

#include <OgreException.h>

#include <stdexcept>

namespace
{
class ApiConventions : public ScriptApiTest
{
};
}

TEST_F(ApiConventions, anExceptionInACallBecomesOneConsoleErrorNamingItAndTheNeutralResult)
{
    const int fromOgre = API::guarded("Probe::ogre", -1, []() -> int {
        OGRE_EXCEPT(Ogre::Exception::ERR_ITEM_NOT_FOUND, "no such node", "lookup");
    });
    const int fromStd = API::guarded("Probe::std", -2, []() -> int { throw std::out_of_range("index 9"); });
    bool ran = false;
    API::guarded("Probe::void", [&] {
        ran = true;
        // An int has no what() to quote, so the error reads "unknown error". This form of guarded
        // takes no fallback because the call returns nothing.
        throw 42;
    });
    EXPECT_EQ(fromOgre, -1);
    EXPECT_EQ(fromStd, -2);
    EXPECT_TRUE(ran);
    EXPECT_EQ(log.countOfType(ScriptRuntime::LogError), 3) << log.all();
    EXPECT_TRUE(log.contains("Probe::ogre: ", ScriptRuntime::LogError)) << log.all();
    EXPECT_TRUE(log.contains("no such node", ScriptRuntime::LogError)) << log.all();
    EXPECT_TRUE(log.contains("Probe::std: index 9", ScriptRuntime::LogError)) << log.all();
    EXPECT_TRUE(log.contains("Probe::void: unknown error", ScriptRuntime::LogError)) << log.all();
    // A call that succeeds returns its own 7 rather than the fallback 0, and the error count stays
    // at the 3 from above.
    EXPECT_EQ(API::guarded("Probe::fine", 0, [] { return 7; }), 7);
    EXPECT_EQ(log.countOfType(ScriptRuntime::LogError), 3);
}

TEST_F(ApiConventions, scriptPathsStayInsideTheAssetsFolderAndHaveTheAskedExtension)
{
    const std::string assets = engine.assetsPath;
    ASSERT_FALSE(assets.empty());
    struct Case
    {
        std::string path;
        std::string full; // "" when refused
        const char* reason;
    };
    // The expected paths are normalised: "Props/../Crate.prefab" loses both the folder and the
    // "..". Upper case passes the extension check and is kept as typed. "Props/../../x.prefab"
    // climbs one level above the assets folder, so it is refused although its extension is right.
    const std::vector<Case> cases = {
        {"Crate.prefab", assets + "Crate.prefab", nullptr},
        {"Props/./Crate.PREFAB", assets + "Props/Crate.PREFAB", nullptr},
        {"Props/../Crate.prefab", assets + "Crate.prefab", nullptr},
        {assets + "Props/Crate.prefab", assets + "Props/Crate.prefab", nullptr},
        {"../x.prefab", "", "is not inside the project's assets folder"},
        {"Props/../../x.prefab", "", "is not inside the project's assets folder"},
        {"/etc/x.prefab", "", "is not inside the project's assets folder"},
        {assets + "../x.prefab", "", "is not inside the project's assets folder"},
        {"", "", "is not inside the project's assets folder"},
        {"Crate.scene", "", "is not a .prefab file"},
        {"Crate", "", "is not a .prefab file"},
    };
    for (const Case& c : cases)
    {
        // Each path must account for its own lines: one error when refused, none when accepted.
        log.lines.clear();
        EXPECT_EQ(API::confinedScriptPath("Prefab::INTERNAL_instantiate", c.path, "prefab"), c.full) << c.path;
        if (c.reason)
        {
            EXPECT_EQ(log.countOfType(ScriptRuntime::LogError), 1) << c.path;
            EXPECT_TRUE(log.contains("Prefab::INTERNAL_instantiate: the path '" + c.path + "' " + c.reason)) << log.all();
        }
        else
        {
            EXPECT_TRUE(log.lines.empty()) << c.path << log.all();
        }
    }
}

TEST_F(ApiConventions, linkFieldsOfMissingObjectsReadAsNull)
{
    GameObject* owner = node("Owner");
    EXPECT_EQ(API::nodeOfGameObject(owner->gameObjectTwin), owner);
    EXPECT_EQ(API::nodeOfTransform(owner->transformTwin), owner);
    EXPECT_EQ(API::nodeOfGameObject(nullptr), nullptr);
    EXPECT_EQ(API::componentOf(nullptr), nullptr);
    MonoObject* kept = owner->gameObjectTwin;
    // The pinned handle keeps the managed object alive once its node is gone, so the lookup below
    // gets a valid object that has lost its native side. It must be freed by hand.
    const uint32_t keep = mono_gchandle_new(kept, 1);
    engine.destroySceneNode(owner);
    EXPECT_EQ(API::nodeOfGameObject(kept), nullptr);
    mono_gchandle_free(keep);
    // Engine text crosses as UTF-8; a null string is empty.
    EXPECT_EQ(API::toEngineText(nullptr), "");
    EXPECT_EQ(API::toEngineText(API::toManagedText("Crate 1")), "Crate 1");
}

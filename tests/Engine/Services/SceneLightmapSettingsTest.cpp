/*
 * Sends lightmap settings through a save and a load of a scene file and checks which values
 * survive. The values are set on the engine and saved as they are, so the refusal happens on
 * loading, where each refused value reports one line through the engine's sink. The test collects
 * those lines to check their number and, for two cases, their exact text.
 */
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// A scene file's lightmap sizes become texture sizes in the GL driver at the next bake: the loader takes only what
// the Lighting window offers and the default in place of the rest, with one console line each.
TEST(SceneLightmapSettings, sizesTheLightingWindowDoesNotOfferAndABadBlurRadiusTakeTheirDefaults)
{
    TempFolder project("orvik-lightmap-settings");
    EngineTestHost host(project.path());
    ASSERT_TRUE(host.startWithResources()) << host.error;
    std::vector<std::string> lines;
    engine.reportSink = [&](int, const std::string& text) { lines.push_back(text); };
    // Each setting is judged by itself, and refusals counts the settings replaced. 4096 is
    // accepted as region size but refused as default size, 1000 is refused as no power of two, and
    // a blur of 0 is valid while NaN and negatives are not.
    const struct
    {
        int defaultSize;
        int regionSize;
        float blur;
        int expectedDefault;
        int expectedRegion;
        float expectedBlur;
        std::size_t refusals;
    } cases[] = {
        {512, 2048, 1.5f, 512, 2048, 1.5f, 0},
        {64, 512, 0.0f, 64, 512, 0.0f, 0},
        {2048, 4096, 3.0f, 2048, 4096, 3.0f, 0},
        {256, -1, 0.5f, 256, 1024, 0.5f, 1},
        {256, 16384, 0.5f, 256, 1024, 0.5f, 1},
        {256, 1000, 0.5f, 256, 1024, 0.5f, 1},
        {0, 256, 0.5f, 256, 1024, 0.5f, 2},
        {4096, 1024, std::numeric_limits<float>::quiet_NaN(), 256, 1024, 0.5f, 2},
        {128, 1024, -2.0f, 128, 1024, 0.5f, 1},
    };
    const std::string scene = project.path() + "Assets/Lit.scene";
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.regionSize);
        engine.defaultLightmapSize = item.defaultSize;
        engine.regionLightmapSize = item.regionSize;
        engine.lightmapBlurRadius = item.blur;
        SceneSerializer().SaveScene(engine.sceneManager, scene);
        lines.clear();
        ASSERT_TRUE(SceneSerializer().LoadScene(engine.sceneManager, scene));
        EXPECT_EQ(engine.defaultLightmapSize, item.expectedDefault);
        EXPECT_EQ(engine.regionLightmapSize, item.expectedRegion);
        EXPECT_FLOAT_EQ(engine.lightmapBlurRadius, item.expectedBlur);
        EXPECT_EQ(lines.size(), item.refusals);
    }
    // The lines are cleared before each load, so this is the one message of the last case.
    EXPECT_EQ(lines.back(), "The scene's lightmap blur radius -2.000000 is refused: it is a number of texels from 0 up; "
                            "0.500000 is used");
    engine.defaultLightmapSize = 256;
    engine.regionLightmapSize = 16384;
    SceneSerializer().SaveScene(engine.sceneManager, scene);
    lines.clear();
    ASSERT_TRUE(SceneSerializer().LoadScene(engine.sceneManager, scene));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "The scene's region lightmap size 16384 is refused: the Lighting window offers the powers of "
                        "two from 512 to 4096; 1024 is used");
    // The sink refers to the local vector, so it is detached before that vector is destroyed.
    engine.reportSink = nullptr;
}

// Runs the real editor in this process with 1,000 entities, two grass layers and a batched detail-mesh set drawn
// with one material, and prints in milliseconds the median and worst of one edit through a row's own handler:
// the "gain" parameter row (a dragged float parameter: save, re-apply and preview, no rebuild) and, as before,
// "Max anisotropy" (the same path without a program parameter). Between edits the editor runs one frame, as it
// does between the steps of a drag; that frame is timed apart, against frames without an edit. Then the share of
// the parts: the save, the re-apply to the scene and the preview refresh, and the slowest edits.
//   MaterialEditBench [entities] [detail meshes]
// Needs an X server (DISPLAY), like the editor's tests.

#include "Editor/AssetEditors/MaterialEditor2.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/GeometryPage.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Libraries/Forests/PagedGeometry.h"
#include "Libraries/Forests/TreeLoader2D.h"
#include "Support/Editor/EditorSession.h"
#include "BenchTiming.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// main writes this and the next two texts into the project folder before the editor starts, so
// they are read as ordinary project assets.
const char* const VERTEX = "#version 120\nattribute vec4 vertex;\nuniform mat4 worldViewProj;\nvoid main()\n{\n"
                           "    gl_Position = worldViewProj * vertex;\n}\n";
// The material can set "gain" by name because this uniform declares it. The result is multiplied
// by it, so each edit changes what is drawn.
const char* const FRAGMENT = "#version 120\nuniform float gain;\nuniform sampler2D diffuseMap;\nvoid main()\n{\n"
                             "    gl_FragColor = texture2D(diffuseMap, vec2(0.5)) * gain;\n}\n";
// Both programs are referred to by the file names that main writes. The unit name "Base" and the
// parameter name "gain" are also the row names main searches for, so a rename here must be
// repeated there.
const char* const MATERIAL =
    "material Bench/Edited\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n"
    "\t\t\tvertex_program_ref Bench/Edited.glslv\n\t\t\t{\n\t\t\t\tparam_named_auto worldViewProj "
    "worldviewproj_matrix\n\t\t\t}\n"
    "\t\t\tfragment_program_ref Bench/Edited.glslf\n\t\t\t{\n\t\t\t\tparam_named gain float 1\n\t\t\t}\n"
    "\t\t\ttexture_unit Base\n\t\t\t{\n\t\t\t}\n\t\t}\n\t}\n}\n";
// One string serves as the entity's name, the key under which its templates are collected and the
// model of each placed mesh. The three uses must agree.
const char* const DETAIL_MODEL = "Bench/Rock.prefab";

struct Figures
{
    double median = 0;
    double worst = 0;
};

// Takes its own copy because it sorts, so the caller's list stays in the order of the edits. The
// list must not be empty. With an even count the median is the upper of the two middle values: for
// 60 times it is index 30, the 31st smallest.
Figures figuresOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

// Runs the step back to back with no editor frame between rounds, and passes it the round number.
// rounds must be at least 1, since figuresOf needs a value.
Figures measure(int rounds, const std::function<void(int)>& step)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(BenchTiming::millisecondsOf([&] { step(i); }));
    return figuresOf(times);
}

// A null row gives an empty list and so a null result, which lets calls be nested along a path
// without a check at each level. The first child of that name wins. The cast is unchecked, so use
// it only where the named children are Property rows.
Property* findChild(TreeNode* row, const std::string& name)
{
    for (TreeNode* child : row ? row->children : std::vector<TreeNode*>())
    {
        if (child->name == name)
            return static_cast<Property*>(child);
    }
    return nullptr;
}

// Counts a page only when it is both loaded and holds instances, since an empty page draws
// nothing. The condition adds 0 or 1. vegetationManager and its detailGeometry must exist by now.
std::size_t loadedDetailPages()
{
    std::size_t pages = 0;
    for (const auto& level : engine.vegetationManager->detailGeometry->getDetailLevels())
        for (const auto& page : level->getPages())
            pages += page.second->loaded && page.second->getInstanceCount() > 0;
    return pages;
}
}

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, which the clamp turns into one entity. For the
    // detail meshes below, 0 is allowed and places none.
    const int entities = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int detailMeshes = argc > 2 ? std::max(0, std::atoi(argv[2])) : 400;
    EditorSession editor;
    editor.folder.writeFile("Project/Assets/Bench/Edited.glslv", VERTEX);
    editor.folder.writeFile("Project/Assets/Bench/Edited.glslf", FRAGMENT);
    editor.folder.writeFile("Project/Assets/Bench/Edited.material", MATERIAL);
    if (!editor.start())
    {
        std::fprintf(stderr, "the editor did not start\n");
        return 1;
    }
    editor.turns(2);
    // The lookup gives null when the script did not get parsed, for which the start and the two
    // turns above had to come first.
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName("Bench/Edited", "Assets");
    if (!material)
    {
        std::fprintf(stderr, "the material was not read\n");
        return 1;
    }
    material->load();
    for (int i = 0; i < entities; ++i)
    {
        const std::string name = "Box" + std::to_string(i);
        Ogre::Entity* entity = engine.sceneManager->createEntity(name, Ogre::SceneManager::PT_CUBE);
        entity->setMaterialName("Bench/Edited", "Assets");
        Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode(name);
        // Rows of 40, three units apart: entity 41 stands at x = 3, z = 3. Ogre's prefab cube is
        // 100 units wide, so the scale of 0.02 makes it 2 units and leaves a gap of 1.
        node->setPosition(float(i % 40) * 3.0f, 0.0f, float(i / 40) * 3.0f);
        node->setScale(0.02f, 0.02f, 0.02f);
        node->attachObject(entity);
        engine.setupEntityMaterials(entity);
    }
    VegetationManager* vegetation = engine.vegetationManager;
    // The paged geometry is set up only if the session has not done so already. It has to exist
    // before layers and detail meshes are added.
    if (!vegetation->grassLoader)
        vegetation->initPagedGeometry();
    vegetation->setCamera(editorCamera);
    for (int layer = 0; layer < 2; ++layer)
    {
        // The loop index is also used as the layer's index, which holds as long as the session
        // starts without grass layers.
        vegetation->addGrassData(GrassData());
        vegetation->getGrassLayer(layer)->setMaterialName("Bench/Edited");
        vegetation->getGrassLayer(layer)->updateShaders(100.0f, 0.0f);
    }
    // A detail-mesh set of a one-entity model on the material, as the vegetation takes a placed model's entities
    // as templates, scattered over the pages around the camera.
    {
        Ogre::Entity* rock = engine.sceneManager->createEntity(DETAIL_MODEL, Ogre::SceneManager::PT_CUBE);
        rock->setMaterialName("Bench/Edited", "Assets");
        Ogre::SceneNode* model = engine.sceneManager->getRootSceneNode()->createChildSceneNode();
        model->attachObject(rock);
        std::vector<Ogre::Entity*> templates;
        vegetation->collectDetailEntities(DETAIL_MODEL, model, templates);
        // The model node was needed only while the templates were collected. The meshes below
        // refer to the model by its name, not by this node.
        engine.destroySceneNode(model);
    }
    // Rows of 20, 15 units apart: with 400 meshes x and z both run from -150 to 135, around the
    // point the camera looks at. The last argument steps by 37 and wraps at 360, so mesh 10 gets
    // 370 % 360 = 10 and the first 360 meshes all differ.
    for (int i = 0; i < detailMeshes; ++i)
        vegetation->addDetailMesh(DETAIL_MODEL, Ogre::Vector3(float(i % 20) * 15.0f - 150.0f, 0.0f,
                                                              float(i / 20) * 15.0f - 150.0f),
                                  0.03f, float(i * 37 % 360));
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    cameraNode->setPosition(0.0f, 60.0f, 200.0f);
    cameraNode->lookAt(Ogre::Vector3::ZERO, Ogre::Node::TS_WORLD);

    auto* panel = new MaterialEditor2();
    panel->init(material, material, true);
    inspectorWindow->setEditor(panel);
    // Gives the editor frames to show the panel and bring in pages before the rows are looked up
    // and the loaded pages counted.
    editor.turns(8);
    TreeNode* pass = findChild(findChild(panel->properties[1], "Pass 0"), "Parameters");
    // dynamic_cast gives null both for a missing row and for a row of another type, so the single
    // check below covers each level of the two paths.
    auto* gain = dynamic_cast<PropFloat*>(findChild(pass, "gain"));
    auto* anisotropy = dynamic_cast<PropInt*>(findChild(
        findChild(findChild(findChild(panel->properties[1], "Pass 0"), "Texture units"), "Base"), "Max anisotropy"));
    if (!gain || !anisotropy)
    {
        std::fprintf(stderr, "no \"gain\" or \"Max anisotropy\" row\n");
        return 1;
    }
    const std::size_t pages = loadedDetailPages();

    const int rounds = 60;
    // Frames without an edit, then the edits, each followed by a frame of its own.
    std::vector<double> idleFrames, gainEdits, gainFrames, anisotropyEdits, anisotropyFrames;
    // The idle frames come first, before any edit could leave work behind for a later frame.
    for (int i = 0; i < rounds; ++i)
        idleFrames.push_back(BenchTiming::millisecondsOf([&] { editor.turns(1); }));
    std::vector<std::pair<double, int>> slowest;
    // The value climbs from 0.5 to 1.09 in steps of 0.01, so no edit repeats the value before it.
    for (int i = 0; i < rounds; ++i)
    {
        gainEdits.push_back(
            BenchTiming::millisecondsOf([&] { gain->onChangeCallback(gain, 0.5f + 0.01f * float(i)); }));
        // The time stands first in the pair so that sorting orders by time, while the edit's
        // number stays with it.
        slowest.emplace_back(gainEdits.back(), i);
        gainFrames.push_back(BenchTiming::millisecondsOf([&] { editor.turns(1); }));
    }
    for (int i = 0; i < rounds; ++i)
    {
        // Cycles through 1 to 8, so consecutive edits differ here too, also at the wrap from 8 to
        // 1.
        anisotropyEdits.push_back(
            BenchTiming::millisecondsOf([&] { anisotropy->onChangeCallback(anisotropy, 1 + i % 8); }));
        anisotropyFrames.push_back(BenchTiming::millisecondsOf([&] { editor.turns(1); }));
    }
    const Figures save = measure(rounds, [&](int) { MaterialEditor2::saveMaterial(material); });
    const Figures preview = measure(rounds, [&](int) { panel->updatePreview(); });
    // The re-apply includes its own preview refresh; its share alone is the difference.
    const Figures reload = measure(rounds, [&](int) { panel->reloadMaterial(panel->getMaterial(), material); });

    const Figures gainFigures = figuresOf(gainEdits), anisotropyFigures = figuresOf(anisotropyEdits);
    const Figures idle = figuresOf(idleFrames), afterGain = figuresOf(gainFrames),
                  afterAnisotropy = figuresOf(anisotropyFrames);
    std::printf("entities %d, grass layers 2, detail meshes %d on %zu loaded pages, %d edits each\n", entities,
                detailMeshes, pages, rounds);
    std::printf("one \"gain\" edit (save + re-apply + preview): median %.2f ms, worst %.2f ms (target 16.7 ms)\n",
                gainFigures.median, gainFigures.worst);
    std::printf("one \"Max anisotropy\" edit: median %.2f ms, worst %.2f ms\n", anisotropyFigures.median,
                anisotropyFigures.worst);
    std::printf("  save: median %.2f ms, worst %.2f ms\n", save.median, save.worst);
    std::printf("  preview: median %.2f ms, worst %.2f ms\n", preview.median, preview.worst);
    // The three medians come from separate runs and need not add up, hence the floor at zero. For
    // example, 10 ms less 3 ms for the save and 4 ms for the preview leaves 3 ms.
    std::printf("  re-apply of the \"gain\" edit (its median less save and preview): %.2f ms\n",
                std::max(0.0, gainFigures.median - save.median - preview.median));
    std::printf("  full re-apply without preview (rows that change programs, units or passes): median %.2f ms, "
                "worst %.2f ms\n",
                std::max(0.0, reload.median - preview.median), reload.worst);
    std::printf("the frame after an edit: median %.2f ms (\"gain\"), %.2f ms (\"Max anisotropy\"); without an edit "
                "%.2f ms; worst %.2f / %.2f / %.2f ms\n",
                afterGain.median, afterAnisotropy.median, idle.median, afterGain.worst, afterAnisotropy.worst,
                idle.worst);
    // Sorting through reverse iterators puts the longest time first. Of two equal times the later
    // edit comes first.
    std::sort(slowest.rbegin(), slowest.rend());
    std::printf("slowest \"gain\" edits:");
    for (std::size_t i = 0; i < 5 && i < slowest.size(); ++i)
        std::printf(" %.2f ms (edit %d)", slowest[i].first, slowest[i].second);
    std::printf("\n");
    // The panel leaves the inspector and the local material reference is dropped while the engine
    // is still running. Held until main returns, the reference would outlive the shutdown.
    inspectorWindow->setEditor(nullptr);
    material.reset();
    editor.stop();
    return 0;
}

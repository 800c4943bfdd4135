// Runs the real editor in this process with 1,000 entities and two grass layers drawn with one material, and
// prints in milliseconds the median and worst of one edit through a row's own handler that saves and re-applies
// without a rebuild ("Max anisotropy", the path of a dragged float parameter), and the share of its parts: the
// save, the re-apply to the scene and the preview refresh.
//   MaterialEditBench [entities]
// Needs an X server (DISPLAY), like the editor's tests.

#include "Editor/AssetEditors/MaterialEditor2.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Support/Editor/EditorSession.h"

#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

const char* const MATERIAL = "material Bench/Edited\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\ttexture_unit Base\n"
                             "\t\t\t{\n\t\t\t}\n\t\t}\n\t}\n}\n";

struct Figures
{
    double median = 0;
    double worst = 0;
};

Figures measure(int rounds, const std::function<void(int)>& step)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
    {
        const auto start = Clock::now();
        step(i);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

Property* findChild(TreeNode* row, const std::string& name)
{
    for (TreeNode* child : row->children)
    {
        if (child->name == name)
            return static_cast<Property*>(child);
    }
    return nullptr;
}
}

int main(int argc, char** argv)
{
    const int entities = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    EditorSession editor;
    editor.folder.writeFile("Project/Assets/Bench/Edited.material", MATERIAL);
    if (!editor.start())
    {
        std::fprintf(stderr, "the editor did not start\n");
        return 1;
    }
    editor.turns(2);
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
        node->setPosition(float(i % 40) * 3.0f, 0.0f, float(i / 40) * 3.0f);
        node->attachObject(entity);
        engine.setupEntityMaterials(entity);
    }
    VegetationManager* vegetation = engine.vegetationManager;
    if (!vegetation->grassLoader)
        vegetation->initPagedGeometry();
    for (int layer = 0; layer < 2; ++layer)
    {
        vegetation->addGrassData(GrassData());
        vegetation->getGrassLayer(layer)->setMaterialName("Bench/Edited");
        vegetation->getGrassLayer(layer)->updateShaders(100.0f, 0.0f);
    }

    auto* panel = new MaterialEditor2();
    panel->init(material, material, true);
    inspectorWindow->setEditor(panel);
    editor.turns(2);
    TreeNode* unit = findChild(findChild(findChild(findChild(panel->properties[1], "Pass 0"), "Texture units"), "Base"),
                               "Max anisotropy");
    auto* anisotropy = dynamic_cast<PropInt*>(unit);
    if (!anisotropy)
    {
        std::fprintf(stderr, "no \"Max anisotropy\" row\n");
        return 1;
    }
    const int rounds = 30;
    const Figures edit = measure(rounds, [&](int i) { anisotropy->onChangeCallback(anisotropy, 1 + i % 8); });
    const Figures save = measure(rounds, [&](int) { MaterialEditor2::saveMaterial(material); });
    const Figures preview = measure(rounds, [&](int) { panel->updatePreview(); });
    // The re-apply includes its own preview refresh; its share alone is the difference.
    const Figures reload = measure(rounds, [&](int) { panel->reloadMaterial(panel->getMaterial(), material); });
    std::printf("entities %d, grass layers 2, no detail meshes\n", entities);
    std::printf("one edit (save + re-apply + preview): median %.2f ms, worst %.2f ms (target 16.7 ms)\n", edit.median,
                edit.worst);
    std::printf("  save: median %.2f ms\n", save.median);
    std::printf("  re-apply without preview: median %.2f ms\n", std::max(0.0, reload.median - preview.median));
    std::printf("  preview: median %.2f ms\n", preview.median);
    inspectorWindow->setEditor(nullptr);
    material.reset();
    editor.stop();
    return 0;
}

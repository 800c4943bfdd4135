// Runs the real editor in this process on two nodes with an animation list of many clips each (1,000 by default)
// and prints in milliseconds:
//   - opening the scene file of those nodes from an empty scene, beside opening the same nodes with empty lists,
//     and emptying the scene again (New Scene) after each (goal: the clips cost at most twice the plain open);
//   - the Inspector window's frame with one node selected and its "Animations" group open, one row per clip
//     (goal: within 16.7 ms), and with every clip's own rows open too.
//   AnimationClipsBench [clips]
// Needs an X server (DISPLAY), like the editor's tests.

#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/ObjectEditor2.h"
#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Inspectors/ComponentEditor2.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Components/AnimationList.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Support/Editor/EditorSession.h"

#include "BenchTiming.h"

#include <OgreSceneManager.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
struct Figures
{
    double median = 0, worst = 0;
};

Figures measure(int runs, const std::function<double()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(run());
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

// Two nodes with an animation list of `clips` clips each, saved to `path`; the scene is emptied afterwards.
bool writeScene(EditorSession& editor, const std::string& path, int clips)
{
    for (const char* alias : {"WalkerA", "WalkerB"})
    {
        Ogre::SceneNode* node = SceneObjectCreator::createEmpty(engine.sceneManager);
        asGameObject(node)->setAlias(alias);
        auto* list = new AnimationList(node);
        for (int i = 0; i < clips; ++i)
            list->addAnimation("Clip_" + std::to_string(i), "", 0, 20, i % 2 == 0, 1.0f);
        asGameObject(node)->addComponent(list);
    }
    const bool written = editor.window->writeSceneFile(path);
    editor.window->sceneModified = false;
    editor.window->newScene();
    editor.turns(2);
    return written;
}

Ogre::SceneNode* nodeOf(const std::string& alias)
{
    std::vector<Ogre::SceneNode*> nodes;
    Engine::collectChildNodes(engine.sceneManager->getRootSceneNode(), nodes);
    for (Ogre::SceneNode* node : nodes)
        if (!Engine::isEditorObject(node) && asGameObject(node)->getAlias() == alias)
            return node;
    return nullptr;
}

// The Inspector window drawn on its own in a frame of its own, undocked, 600 by 1000 pixels.
double inspectorFrame()
{
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1600, 1000);
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(600, 1000));
    const double time = BenchTiming::millisecondsOf([] { inspectorWindow->update(); });
    ImGui::EndFrame();
    return time;
}
}

int main(int argc, char** argv)
{
    const int clips = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    EditorSession editor;
    if (!editor.start())
    {
        std::fprintf(stderr, "AnimationClipsBench: the editor does not start\n");
        return 1;
    }
    editor.turns(3);
    const std::string withClips = editor.project + "Assets/Clips.scene";
    const std::string withoutClips = editor.project + "Assets/NoClips.scene";
    if (!writeScene(editor, withClips, clips) || !writeScene(editor, withoutClips, 0))
    {
        std::fprintf(stderr, "AnimationClipsBench: the scenes cannot be written\n");
        return 1;
    }

    // Each open starts from an empty scene and each New Scene empties the scene just opened.
    Figures open[2], empty[2];
    const std::string paths[2] = {withClips, withoutClips};
    for (int kind = 0; kind < 2; ++kind)
    {
        std::vector<double> opens, empties;
        for (int run = 0; run < 3; ++run)
        {
            opens.push_back(BenchTiming::millisecondsOf([&] { editor.window->openScene(paths[kind]); }));
            editor.turns(2);
            editor.window->sceneModified = false;
            empties.push_back(BenchTiming::millisecondsOf([&] { editor.window->newScene(); }));
            editor.turns(2);
        }
        std::sort(opens.begin(), opens.end());
        std::sort(empties.begin(), empties.end());
        open[kind] = {opens[1], opens.back()};
        empty[kind] = {empties[1], empties.back()};
    }

    // Opened again over itself, as File > Open of the same scene does: the open scene's clips go first.
    editor.window->openScene(withClips);
    editor.turns(2);
    std::vector<double> reopens;
    for (int run = 0; run < 3; ++run)
    {
        editor.window->sceneModified = false;
        reopens.push_back(BenchTiming::millisecondsOf([&] { editor.window->openScene(withClips); }));
        editor.turns(2);
    }
    std::sort(reopens.begin(), reopens.end());
    Ogre::SceneNode* walker = nodeOf("WalkerA");
    if (!walker)
    {
        std::fprintf(stderr, "AnimationClipsBench: the opened scene lacks its nodes\n");
        return 1;
    }
    selectionManager->selectObjects({walker}, nullptr, true, true);
    editor.turns(3);
    auto* shown = dynamic_cast<ObjectEditor2*>(inspectorWindow->currentEditor);
    TreeNode* group = shown ? shown->treeView->getNodeByPath("Components", shown->treeView->root) : nullptr;
    auto* host = group && !group->children.empty() ? dynamic_cast<PropEditorHost*>(group->children.front()) : nullptr;
    PropertyEditor* panel = host ? host->hostedEditor : nullptr;
    TreeNode* animations = panel ? panel->treeView->getNodeByPath("Animations", panel->treeView->root) : nullptr;
    if (!animations || int(animations->children.size()) != clips)
    {
        std::fprintf(stderr, "AnimationClipsBench: the animation panel does not show its clips\n");
        return 1;
    }
    group->expanded = host->expanded = animations->expanded = true;
    for (TreeNode* clip : animations->children)
        clip->expanded = false;
    editor.turns(3);
    inspectorFrame();
    const Figures clipRows = measure(60, inspectorFrame);
    for (TreeNode* clip : animations->children)
        clip->expanded = true;
    inspectorFrame();
    const Figures allRows = measure(60, inspectorFrame);

    std::printf("AnimationClipsBench: 2 nodes with %d animation clips each\n", clips);
    std::printf("  open the scene with the clips            median %9.3f ms  worst %9.3f ms\n", open[0].median,
                open[0].worst);
    std::printf("  open the same nodes without clips        median %9.3f ms  worst %9.3f ms  (ratio %.2f; goal <= 2)\n",
                open[1].median, open[1].worst, open[0].median / std::max(open[1].median, 1e-6));
    std::printf("  open the scene with the clips over itself median %9.3f ms  worst %9.3f ms\n", reopens[1],
                reopens.back());
    std::printf("  New Scene after the scene with the clips median %9.3f ms  worst %9.3f ms\n", empty[0].median,
                empty[0].worst);
    std::printf("  New Scene after the scene without clips  median %9.3f ms  worst %9.3f ms\n", empty[1].median,
                empty[1].worst);
    std::printf("  Inspector frame, %5d clip rows          median %9.3f ms  worst %9.3f ms  (goal < 16.7 ms)\n", clips,
                clipRows.median, clipRows.worst);
    std::printf("  Inspector frame, every clip open (%d rows) median %9.3f ms  worst %9.3f ms\n", clips * 7,
                allRows.median, allRows.worst);
    editor.stop();
    return 0;
}

// Runs the real editor in this process with 1,000 selected nodes, each with a box collider and a rigid body,
// and prints in milliseconds:
//   - the inspector's frame (the Inspector window drawn with both component panels open), median and worst;
//   - one edit through a row's own handler that writes all 1,000 components without rebuilding the helper
//     wireframes ("Mass", "Is Trigger"), median and worst;
//   - one edit that also rebuilds the wireframes ("Size"), and the wireframe rebuild alone.
//   InspectorBench [nodes]
// Needs an X server (DISPLAY), like the editor's tests.

#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/ObjectEditor2.h"
#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Inspectors/ComponentEditor2.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Support/Editor/EditorSession.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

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

double millisecondsOf(const std::function<void()>& work)
{
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

ComponentEditor2* panelAt(int index)
{
    auto* shown = dynamic_cast<ObjectEditor2*>(inspectorWindow->currentEditor);
    TreeNode* group = shown ? shown->treeView->getNodeByPath("Components", shown->treeView->root) : nullptr;
    if (!group || size_t(index) >= group->children.size())
        return nullptr;
    auto* host = dynamic_cast<PropEditorHost*>(group->children[size_t(index)]);
    return host ? dynamic_cast<ComponentEditor2*>(host->hostedEditor) : nullptr;
}

template <class Row> Row* rowOf(ComponentEditor2* panel, const char* path)
{
    return panel ? dynamic_cast<Row*>(panel->treeView->getNodeByPath(path, panel->treeView->root)) : nullptr;
}
}

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    EditorSession editor;
    if (!editor.start())
    {
        std::fprintf(stderr, "InspectorBench: the editor does not start\n");
        return 1;
    }
    editor.turns(3);

    std::vector<Ogre::SceneNode*> nodes;
    for (int i = 0; i < count; ++i)
    {
        Ogre::SceneNode* node = SceneObjectCreator::createEmpty(engine.sceneManager);
        node->setPosition(float(i % 40) * 3.0f, 0, float(i / 40) * 3.0f);
        asGameObject(node)->addComponent(new BoxCollider(node));
        asGameObject(node)->addComponent(new RigidBody(node));
        nodes.push_back(node);
    }
    selectionManager->selectObjects(nodes, nullptr, true, true);
    editor.turns(3);
    ComponentEditor2* box = panelAt(0);
    ComponentEditor2* body = panelAt(1);
    if (!box || !body)
    {
        std::fprintf(stderr, "InspectorBench: the component panels are not shown\n");
        return 1;
    }
    box->host->expanded = body->host->expanded = true;
    for (TreeNode* up = box->host->parent; up; up = up->parent)
        up->expanded = true;
    editor.turns(3);

    // The whole editor frame with the inspector shown and with it hidden; the inspector's part is the
    // difference of the two medians (the scene view's render of 1,000 wireframes dominates both).
    const Figures frame = measure(60, [&] { return millisecondsOf([&] { editor.turns(1); }); });
    inspectorWindow->visible = false;
    editor.turns(2);
    const Figures hidden = measure(60, [&] { return millisecondsOf([&] { editor.turns(1); }); });
    inspectorWindow->visible = true;
    editor.turns(2);
    // The Inspector window drawn on its own in a frame of its own, undocked, as big as the display, so that every
    // row of both panels is laid out.
    const Figures alone = measure(60, [] {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1600, 1000);
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(600, 1000));
        const double time = millisecondsOf([] { inspectorWindow->update(); });
        ImGui::EndFrame();
        return time;
    });
    const ImGuiWindow* window = ImGui::FindWindowByName("Inspector");
    const float contentHeight = window ? window->ContentSize.y : 0.0f;

    PropFloat* mass = rowOf<PropFloat>(body, "Mass");
    PropBool* trigger = rowOf<PropBool>(box, "Is Trigger");
    PropVector3* size = rowOf<PropVector3>(box, "Size");
    if (!mass || !trigger || !size)
    {
        std::fprintf(stderr, "InspectorBench: a row is missing\n");
        return 1;
    }
    int step = 0;
    const Figures massEdit = measure(30, [&] {
        return millisecondsOf([&] { mass->onChangeCallback(mass, 1.0f + float(++step % 7)); });
    });
    const Figures triggerEdit = measure(30, [&] {
        return millisecondsOf([&] { trigger->onChangeCallback(trigger, (++step % 2) == 0); });
    });
    const Figures sizeEdit = measure(10, [&] {
        return millisecondsOf(
            [&] { size->onChangeCallback(size, Ogre::Vector3(1.0f + float(++step % 5) * 0.1f)); });
    });
    const Figures wireframes = measure(10, [&] { return millisecondsOf([] { selectionManager->rebuildGizmos(true); }); });

    std::printf("InspectorBench: %d selected nodes, each with a box collider and a rigid body\n", count);
    std::printf("  editor frame with the inspector shown      median %8.3f ms  worst %8.3f ms\n", frame.median,
                frame.worst);
    std::printf("  editor frame with the inspector hidden     median %8.3f ms  worst %8.3f ms\n", hidden.median,
                hidden.worst);
    std::printf("  the Inspector window drawn alone           median %8.3f ms  worst %8.3f ms  (goal < 16 ms; "
                "%.0f pixels of rows laid out)\n",
                alone.median, alone.worst, contentHeight);
    std::printf("  \"Mass\" edit, 1000 rigid bodies            median %8.3f ms  worst %8.3f ms  (goal < 1 ms)\n",
                massEdit.median, massEdit.worst);
    std::printf("  \"Is Trigger\" edit, 1000 box colliders     median %8.3f ms  worst %8.3f ms  (goal < 1 ms)\n",
                triggerEdit.median, triggerEdit.worst);
    std::printf("  \"Size\" edit with the wireframe rebuild     median %8.3f ms  worst %8.3f ms\n", sizeEdit.median,
                sizeEdit.worst);
    std::printf("  helper-wireframe rebuild alone             median %8.3f ms  worst %8.3f ms\n", wireframes.median,
                wireframes.worst);
    editor.stop();
    return 0;
}

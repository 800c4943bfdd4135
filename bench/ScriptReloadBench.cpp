// Runs the real editor in this process on a project with one C# script on 1,000 game objects and prints what a
// script reload (the editor's Compile Scripts: remember, unload, compile, load, recreate, apply) costs, without the
// compiler's own time, and the resident memory after each of the reloads (each leaves its application domain
// behind, retired).
//   ScriptReloadBench [reloads] [objects]
// Needs an X server (DISPLAY), like the editor's tests.

#include "Support/Editor/EditorSession.h"

#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The second field of statm counts resident pages, so 25600 pages of 4096 bytes give 100.0 MB. If
// the file cannot be read, both counts stay zero and the result is 0.
double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The class name and the names and types of the public fields must match the strings that main
// looks up and saves by. "scratch" is private and gets no saved value, so the objects carry four
// saved fields each.
const char* const moverScript = "using OrvikEngine;\n"
                                "namespace Game\n"
                                "{\n"
                                "    public class Mover : MonoBehaviour\n"
                                "    {\n"
                                "        public int speed = 3;\n"
                                "        public float weight = 1.5f;\n"
                                "        public string label = \"mover\";\n"
                                "        public Vector3 offset = new Vector3(1, 2, 3);\n"
                                "        public GameObject target;\n"
                                "        int[] scratch = new int[16];\n"
                                "    }\n"
                                "}\n";

// Leaves the value at its default; the caller then fills the one member of it that fits typeName.
ScriptFieldInfo savedField(const std::string& name, const std::string& typeName)
{
    ScriptFieldInfo field;
    field.name = name;
    field.typeName = typeName;
    return field;
}
}

int main(int argc, char** argv)
{
    // At least two reloads, because the growth at the end divides by the number of reloads minus
    // one. Text that is no number reads as 0 and so becomes 2.
    const int reloads = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    const int objects = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    if (!std::getenv("DISPLAY"))
    {
        std::fprintf(stderr, "ScriptReloadBench needs an X server: set DISPLAY (Xvfb will do).\n");
        return 1;
    }
    EditorSession editor;
    // Written before the start, since nothing below asks for a compile before the class is looked
    // up.
    editor.folder.writeFile("Project/Assets/Scripts/Mover.cs", moverScript);
    if (!editor.start())
    {
        std::fprintf(stderr, "ScriptReloadBench: the editor did not start\n");
        return 1;
    }
    editor.turns(2);
    ScriptRuntime* scripts = engine.scriptRuntime;
    // Serves only to build the instances before the first reload; the loop that counts them
    // afterwards reads each instance's own scriptClass instead.
    MonoClass* mover = scripts->findScriptClass("Mover");
    if (!mover)
    {
        std::fprintf(stderr, "ScriptReloadBench: the script did not compile:\n%s\n", scripts->compileOutput.c_str());
        return 1;
    }

    Ogre::SceneNode* root = engine.sceneManager->getRootSceneNode();
    std::vector<ScriptInstance*> instances;
    for (int i = 0; i < objects; ++i)
    {
        Ogre::SceneNode* node = root->createChildSceneNode("Mover " + std::to_string(i));
        auto* script = new ScriptInstance(node);
        script->className = "Mover";
        script->scriptClass = mover;
        script->createInstance();
        ScriptFieldInfo speed = savedField("speed", "System.Int32");
        // The values differ from object to object and from the initialisers in the script, so they
        // have to come from savedFields.
        speed.value.intValue = i;
        ScriptFieldInfo label = savedField("label", "System.String");
        label.value.stringValue = "mover " + std::to_string(i);
        ScriptFieldInfo offset = savedField("offset", "OrvikEngine.Vector3");
        offset.value.vector3Value = Ogre::Vector3(float(i), 0.0f, 1.0f);
        ScriptFieldInfo target = savedField("target", "OrvikEngine.GameObject");
        // Integer division points two neighbours at one object: 6 and 7 both name "Mover 3", and 0
        // names itself. The index is never above i, so the named node already exists.
        target.value.objectName = "Mover " + std::to_string(i / 2);
        for (const ScriptFieldInfo& field : {speed, label, offset, target})
            script->savedFields[field.name] = field;
        // The game object and the local list hold the same pointer; the list lets the reload loop
        // check every script without walking the scene.
        asGameObject(node)->scriptInstances.push_back(script);
        instances.push_back(script);
    }
    // One call from the root after the loop covers all the objects, with every target's node in
    // place.
    scripts->applyNodeScriptFields(root);

    // The compiler's share is timed between the status texts that the editor's own callback receives.
    Clock::time_point compileStart, compileEnd;
    // Copied before the replacement below, so that the editor's own handler still receives each
    // text.
    const std::function<void(const std::string&)> editorCallback = scripts->logCallback;
    // Any text but "--Done--" moves the start, so the last one before it counts: texts at 10 and
    // 15 ms and the end at 815 ms give 800 ms.
    scripts->setLogCallback([&](const std::string& text) {
        (text == "--Done--" ? compileEnd : compileStart) = Clock::now();
        // Calling an empty std::function would throw.
        if (editorCallback)
            editorCallback(text);
    });

    std::printf("%d game objects with one script each, %d reloads (Compile Scripts in the running editor)\n", objects,
                reloads);
    const double before = residentMegabytes();
    std::printf("resident memory before the first reload  %8.1f MB\n", before);
    std::vector<double> hostShares, residents;
    for (int reload = 1; reload <= reloads; ++reload)
    {
        const Clock::time_point start = Clock::now();
        editor.window->compileScripts();
        const Clock::time_point end = Clock::now();
        // The turn runs after the end time is taken, so its cost stays out of the figures, but
        // before the memory is read.
        editor.turns(1);
        const double total = millisecondsBetween(start, end);
        const double compiler = millisecondsBetween(compileStart, compileEnd);
        // With 900 ms in whole and 820 ms for the compiler, 80 ms remain.
        const double host = total - compiler;
        hostShares.push_back(host);
        residents.push_back(residentMegabytes());
        int recreated = 0;
        // A script counts only if it has both its managed object and its class again; a total
        // below the object count means that some were not restored.
        for (ScriptInstance* script : instances)
            recreated += script->managedObject && script->scriptClass ? 1 : 0;
        std::printf("reload %2d  whole %8.1f ms  compiler %8.1f ms  host's share %7.1f ms  resident %8.1f MB  "
                    "(%d scripts recreated)\n",
                    reload, total, compiler, host, residents.back(), recreated);
    }
    // Sorting a copy leaves hostShares in reload order. For an even count the median is the upper
    // of the two middle values: index 5 of 10.
    std::vector<double> sorted = hostShares;
    std::sort(sorted.begin(), sorted.end());
    std::printf("host's share per reload: median %.1f ms, worst %.1f ms (target at most 100 ms)\n",
                sorted[sorted.size() / 2], sorted.back());
    // The first reload also pays for what only the first one touches; the growth is measured over the rest.
    const double growth = (residents.back() - residents.front()) / double(residents.size() - 1);
    // Ten reloads ending at 218 MB after 200 MB at the first give 18 / 9 = 2 MB each. The first
    // reload's own change is measured from the reading before the loop and printed with its sign.
    std::printf("resident memory growth per reload over reloads 2 to %d: %.2f MB (target at most 2 MB); first reload "
                "%+.1f MB\n",
                reloads, growth, residents.front() - before);
    return 0;
}

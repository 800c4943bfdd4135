using System;
using System.Runtime.CompilerServices;
using OrvikEngine;

// Test-only classes of the scripting tests; compiled against OrvikEngine.dll into TestScripts.dll.

public class Thrower
{
    public int sum;

    public void Fail()
    {
        throw new InvalidOperationException("broken on purpose");
    }

    public void Add(int a, int b)
    {
        sum = a + b;
    }
}

public class DerivedThrower : Thrower
{
}

public class CountingScript : MonoBehaviour
{
    public static int constructed;
    public static int destroyed;
    public int initialised = 7;

    public CountingScript()
    {
        constructed++;
    }

    void OnDestroy()
    {
        destroyed++;
    }
}

public class ThrowingScript : MonoBehaviour
{
    public static int destroyed;

    void OnDestroy()
    {
        destroyed++;
        throw new InvalidOperationException("OnDestroy fails on purpose");
    }
}

public class ThrowingConstructorScript : MonoBehaviour
{
    public ThrowingConstructorScript()
    {
        throw new InvalidOperationException("constructor fails on purpose");
    }
}

public class ThrowingInitialiserScript : MonoBehaviour
{
    public int value = Fail();

    static int Fail()
    {
        throw new ArgumentException("initialiser fails on purpose");
    }
}

// Objects with a finalizer that may still be waiting for it when the assemblies are reloaded.
public class Finalized
{
    public static int finalized;
    byte[] payload = new byte[64];

    ~Finalized()
    {
        finalized += payload.Length > 0 ? 1 : 0;
    }

    public static void MakeGarbage()
    {
        for (int i = 0; i < 2000; i++)
            new Finalized();
    }
}

public static class Collector
{
    public static int Generation()
    {
        return 1;
    }

    public static void CollectAndWait()
    {
        GC.Collect();
        GC.WaitForPendingFinalizers();
        GC.Collect();
    }
}

// Public fields of every kind the host reads and writes, next to fields it must leave out.
public class FieldsBase : MonoBehaviour
{
    public int baseCount = 3;
    public static int baseShared = 11;
}

public class FieldsScript : FieldsBase
{
    public int count = 5;
    public float speed = 1.5f;
    public bool active = true;
    public string title = "hello";
    public string nothing;
    public GameObject target;
    public Vector2 size = new Vector2(1.0f, 2.0f);
    public Vector3 offset = new Vector3(3.0f, 4.0f, 5.0f);
    public Vector4 tint = new Vector4(6.0f, 7.0f, 8.0f, 9.0f);
    public double ratio = 0.25;
    public static int shared = 1;
    public const int Constant = 4;
    private int hidden = 2;
    internal int inside = 3;
    protected int guarded = 4;

    public int Hidden() { return hidden + inside + guarded; }
}

// Stays in the next compile, where its fields change.
public class KeptScript : MonoBehaviour
{
    public int level = 5;
    public string label = "first";
    public float speed = 2.0f;
}

// Gone from the next compile.
public class VanishingScript : MonoBehaviour
{
    public static int destroyed;
    public int level = 1;

    void OnDestroy()
    {
        destroyed++;
    }
}

// Hides its base class's int field with a float of the same name.
public class HidingScript : FieldsBase
{
    public new float baseCount = 0.5f;
}

// Scripts in namespaces: the host lists them by their simple names.
namespace Game
{
    public class Mover : MonoBehaviour
    {
        public int speed = 3;
    }

    // Not a script: a class of the game that happens to share the engine base's name.
    public class MonoBehaviour : OrvikEngine.MonoBehaviour
    {
    }

    public class Outer : OrvikEngine.MonoBehaviour
    {
        // Nested: not found by namespace and name, so not a script.
        public class Inner : OrvikEngine.MonoBehaviour
        {
        }
    }
}

namespace Game.Levels
{
    public class Door : MonoBehaviour
    {
    }
}

namespace Calls
{
    // What the test hosts let the scripts do to the scene, as the script API will.
    public static class SceneHooks
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(string nodeName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Deactivate(string nodeName);
    }

    // Notes every call it gets in one shared log, as "<tag>.<method>;", and on "Act" does what its fields ask.
    public class Probe : MonoBehaviour
    {
        public static string log = "";
        public string tag = "";
        public string destroy = "";    // a node name, or several separated by ","
        public string deactivate = ""; // a node name

        public static string Log()
        {
            return log;
        }

        public static void Clear()
        {
            log = "";
        }

        void Note(string method)
        {
            log += tag + "." + method + ";";
        }

        void Start() { Note("Start"); }
        void StartLate() { Note("StartLate"); }
        void OnGUI() { Note("OnGUI"); }
        void BeginFrame() { Note("BeginFrame"); }
        void EndFrame() { Note("EndFrame"); }
        void Update() { Note("Update"); }
        void FixedUpdate() { Note("FixedUpdate"); }

        public void Act()
        {
            Note("Act");
            if (deactivate != "")
                SceneHooks.Deactivate(deactivate);
            if (destroy != "")
                foreach (string name in destroy.Split(','))
                    SceneHooks.Destroy(name);
        }

        void OnDestroy() { Note("OnDestroy"); }
    }

    public class OtherProbe : MonoBehaviour
    {
        public void Act()
        {
            Probe.log += "other.Act;";
        }

        public static int Helper(int value)
        {
            return value;
        }

        private void Hidden()
        {
        }
    }

    // A user-interface script: of its methods only OnPlay can be an event handler.
    public class MenuScript : MonoBehaviour
    {
        void Start()
        {
        }

        void Update()
        {
        }

        public void OnPlay()
        {
        }
    }

    public class FailingScript : MonoBehaviour
    {
        public void Act()
        {
            throw new InvalidOperationException("Act fails on purpose");
        }
    }
}

namespace Calls
{
    // Creates one object of each engine class whose constructor is an internal call.
    public static class Constructors
    {
        class Glow : PostEffect
        {
        }

        public static int MakeAll()
        {
            object[] made = {new GameObject(), new Material(), new Shader(), new Pass(), new Glow()};
            return made.Length;
        }
    }
}

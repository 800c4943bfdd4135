using System;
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

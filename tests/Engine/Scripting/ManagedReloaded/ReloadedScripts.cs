using System;

// The scripting tests' "next compile" of the game assembly: it replaces TestScripts.dll in a reload test.

public class ReloadedScript : OrvikEngine.MonoBehaviour
{
}

public static class Collector
{
    public static int Generation()
    {
        return 2;
    }

    public static void CollectAndWait()
    {
        GC.Collect();
        GC.WaitForPendingFinalizers();
        GC.Collect();
    }
}

// The next compile of KeptScript: level became a float, a field was added.
public class KeptScript : OrvikEngine.MonoBehaviour
{
    public float level = 5.0f;
    public string label = "second";
    public float speed = 3.0f;
    public int added = 8;
}

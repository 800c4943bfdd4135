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

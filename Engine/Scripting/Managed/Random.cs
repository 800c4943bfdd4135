using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    public static class Random
    {
        // A uniform value between min and max, both ends included; max below min is allowed.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Range(float min, float max);
    }
}

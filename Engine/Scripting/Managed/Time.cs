using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The game's clock.
    public static class Time
    {
        // Seconds since the previous frame; the time scale is not applied.
        public static extern float deltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Frames per second of the previous frame; 0 before the first one.
        public static extern int frameRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // 1 at start; a negative scale is taken as 0.
        public static extern float timeScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}

using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The game window's size in pixels.
    public static class Screen
    {
        public static extern int width
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int height
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}

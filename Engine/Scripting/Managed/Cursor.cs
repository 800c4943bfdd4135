using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The mouse cursor of the game: locked (relative mouse movement) and visible. In the editor the values are
    // only remembered; the editor's own mouse stays as it is.
    public static class Cursor
    {
        public static extern bool locked
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool visible
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}

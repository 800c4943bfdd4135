using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // A texture that a script loaded: the engine's texture and the path the script gave.
    public class Texture2D : Object
    {
        internal IntPtr _texPtr;
        internal string _file_path;

        // path is relative to the assets folder; null when it cannot be loaded. Loads of one path share the texture.
        public static Texture2D LoadFromFile(string path) { return INTERNAL_loadFromFile(path); }

        public extern int width
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int height
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Texture2D INTERNAL_loadFromFile(string path);
    }
}

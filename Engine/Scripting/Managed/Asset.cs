using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // Base of the wrappers of engine resources; asset_ptr holds the engine's link to the native resource, which the
    // wrapper does not own and which reads as gone once the resource is freed.
    public class Asset : Object
    {
        internal IntPtr asset_ptr;

        // Whether a file or folder exists at the path, relative to the assets folder.
        public static bool Exists(string path)
        {
            return INTERNAL_exists(path);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_exists(string path);
    }
}

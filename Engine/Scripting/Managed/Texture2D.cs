using System;

namespace OrvikEngine
{
    // A texture that a script loaded: the engine's texture and the path the script gave.
    public class Texture2D : Object
    {
        internal IntPtr _texPtr;
        internal string _file_path;
    }
}

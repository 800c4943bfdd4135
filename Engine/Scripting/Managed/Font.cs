using System;

namespace OrvikEngine
{
    // A font that a script added: the path it gave, the engine's font and the user interface's font.
    public class Font : Object
    {
        internal string _file_path;
        internal IntPtr _nativeFntPtr;
        internal IntPtr _fntPtr;
    }
}

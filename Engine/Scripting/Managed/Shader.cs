using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // A wrapper of an engine shader; the native side creates it and sets asset_ptr.
    public class Shader : Asset
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Shader();
    }
}

using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // A wrapper of an engine material; the native side creates it and sets asset_ptr.
    public class Material : Asset
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Material();
    }
}

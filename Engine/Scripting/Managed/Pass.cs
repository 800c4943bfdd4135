using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // A wrapper of one material pass; pass_ptr holds the native pass.
    public class Pass : Object
    {
        internal IntPtr pass_ptr;

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Pass();
    }
}

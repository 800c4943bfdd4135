using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of a native component: this_ptr holds the component, native_ptr its scene node.
    public class Component : Object
    {
        internal IntPtr this_ptr;
        internal IntPtr native_ptr;

        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern GameObject gameObject
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}

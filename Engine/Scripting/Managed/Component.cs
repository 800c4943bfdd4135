using System;

namespace OrvikEngine
{
    // The managed twin of a native component: this_ptr holds the component, native_ptr its scene node.
    public class Component : Object
    {
        internal IntPtr this_ptr;
        internal IntPtr native_ptr;
    }
}

using System;

namespace OrvikEngine
{
    // The managed twin of a scene node's transform; native_ptr holds the scene node.
    public class Transform : Object
    {
        internal IntPtr native_ptr;
    }
}

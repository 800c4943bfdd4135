using System;

namespace OrvikEngine
{
    // The managed twin of a scene node. The native side writes the node's address into native_ptr when it
    // creates the twin and clears it when the node is destroyed.
    public class GameObject : Object
    {
        internal IntPtr native_ptr;
    }
}

using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of a scene node. The native side writes the node's address into native_ptr when it
    // creates the twin and clears it when the node is destroyed.
    public class GameObject : Object
    {
        internal IntPtr native_ptr;

        // The native side creates every game object and its twin; a script's own "new GameObject()" gets an
        // object bound to nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern GameObject();
    }
}

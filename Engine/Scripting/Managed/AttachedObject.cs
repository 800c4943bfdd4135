using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // Base of the twins of OGRE movable objects; object_ptr holds the native movable object.
    public class AttachedObject : Object
    {
        internal IntPtr object_ptr;

        // The game object that carries it; null when it hangs on no node.
        public extern GameObject gameObject { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}

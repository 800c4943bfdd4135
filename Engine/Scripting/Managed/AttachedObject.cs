using System;

namespace OrvikEngine
{
    // Base of the twins of OGRE movable objects; object_ptr holds the native movable object.
    public class AttachedObject : Object
    {
        internal IntPtr object_ptr;
    }
}

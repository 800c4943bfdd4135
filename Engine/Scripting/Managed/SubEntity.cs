using System;

namespace OrvikEngine
{
    // The managed twin of an entity's sub-entity; subentity_ptr holds the native sub-entity.
    public class SubEntity : Object
    {
        internal IntPtr subentity_ptr;
    }
}

using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of an entity's sub-entity; subentity_ptr holds the native sub-entity.
    public class SubEntity : Object
    {
        internal IntPtr subentity_ptr;

        // The sub-entity's own material; reading it first gives the sub-entity a copy of the shared one.
        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // The material its own copy was made from.
        public extern Material sharedMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}

using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of the node's "BoxCollider" component.
    public class BoxCollider : Collider
    {
        // Half extents, node-local units.
        public Vector3 size
        {
            get { Vector3 value = new Vector3(); INTERNAL_get_size(out value); return value; }
            set { INTERNAL_set_size(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_size(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_size(ref Vector3 value);
    }
}

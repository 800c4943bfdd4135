using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // Base of the twins of the collider components: where the shape sits in its node's space.
    public class Collider : Component
    {
        // Node-local units.
        public Vector3 offset
        {
            get { Vector3 value = new Vector3(); INTERNAL_get_offset(out value); return value; }
            set { INTERNAL_set_offset(ref value); }
        }

        public Quaternion rotation
        {
            get { Quaternion value = new Quaternion(0, 0, 0, 1); INTERNAL_get_rotation(out value); return value; }
            set { INTERNAL_set_rotation(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_offset(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_offset(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_rotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_rotation(ref Quaternion value);
    }
}

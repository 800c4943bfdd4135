using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of the node's "NavMeshAgent" component (this_ptr and native_ptr are Component's). The
    // agent walks while the game runs.
    public class NavMeshAgent : Component
    {
        // World units.
        public extern float radius
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // World units.
        public extern float height
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // World units per second.
        public extern float speed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float acceleration
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Where the agent walks to over the navigation mesh.
        public Vector3 targetPosition
        {
            get { Vector3 value = new Vector3(); INTERNAL_getTargetPosition(out value); return value; }
            set { INTERNAL_setTargetPosition(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_getTargetPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setTargetPosition(ref Vector3 value);
    }
}

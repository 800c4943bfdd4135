using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of the node's "CapsuleCollider" component: a capsule along the node's Y axis.
    public class CapsuleCollider : Collider
    {
        // Node-local units.
        public extern float radius
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Between the centres of the two hemispheres.
        public extern float height
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}

using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of the node's "SphereCollider" component.
    public class SphereCollider : Collider
    {
        // Node-local units.
        public extern float radius
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}

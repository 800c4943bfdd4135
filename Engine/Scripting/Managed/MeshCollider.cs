using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of the node's "MeshCollider" component.
    public class MeshCollider : Collider
    {
        // The convex hull of the mesh instead of its triangles.
        public extern bool convex
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}

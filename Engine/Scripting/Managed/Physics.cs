using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvikEngine
{
    // What a ray cast found: whether it hit, the rigid body hit (null for anything else), and the hit point and
    // normal in world space. The native side writes the fields at their sequential offsets 0, 8, 16 and 28.
    [StructLayout(LayoutKind.Sequential)]
    public struct RayHit
    {
        public bool hit;
        public Rigidbody rigidbody;
        public Vector3 point;
        public Vector3 normal;
    }

    // Queries against the physics world; in the editor the world has no bodies and they find nothing.
    public static class Physics
    {
        // The hit nearest to start on the segment from start to end.
        public static bool Raycast(Vector3 start, Vector3 end, out RayHit hit)
        {
            INTERNAL_raycast(ref start, ref end, out hit);
            return hit.hit;
        }

        // One collider per body that the sphere touches: the first collider of that body's object.
        public static Collider[] OverlapSphere(Vector3 centre, float radius)
        {
            return INTERNAL_overlapSphere(ref centre, radius);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_raycast(ref Vector3 start, ref Vector3 end, out RayHit hit);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Collider[] INTERNAL_overlapSphere(ref Vector3 centre, float radius);
    }
}

using OrvikEngine;

namespace CoreApi
{
    // Rigid-body and physics calls as scripts make them.
    public static class Bodies
    {
        public static RayHit Ray(Vector3 start, Vector3 end)
        {
            RayHit hit;
            Physics.Raycast(start, end, out hit);
            return hit;
        }

        public static Collider[] Overlap(Vector3 centre, float radius)
        {
            return Physics.OverlapSphere(centre, radius);
        }

        public static float Mass(Rigidbody body) { return body.mass; }
        public static void SetMass(Rigidbody body, float mass) { body.mass = mass; }
        public static bool Kinematic(Rigidbody body) { return body.isKinematic; }
        public static void SetKinematic(Rigidbody body, bool value) { body.isKinematic = value; }
        public static Vector3 Position(Rigidbody body) { return body.position; }
        public static Quaternion Rotation(Rigidbody body) { return body.rotation; }
        public static Vector3 Velocity(Rigidbody body) { return body.velocity; }
        public static Vector3 AngularVelocity(Rigidbody body) { return body.angularVelocity; }
        public static void Push(Rigidbody body, Vector3 force) { body.AddForce(force); }
        public static void SetVelocity(Rigidbody body, Vector3 value) { body.velocity = value; }
    }
}

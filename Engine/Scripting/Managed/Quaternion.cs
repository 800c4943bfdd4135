using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // A rotation in the field order x, y, z, w; the native side reorders to OGRE's w, x, y, z.
    public struct Quaternion
    {
        public float x;
        public float y;
        public float z;
        public float w;

        public Quaternion(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public static Quaternion identity
        {
            get { return new Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }
        }

        // The rotation by `angle` degrees about the axis (a unit axis gives a unit quaternion).
        public static Quaternion AngleAxis(float angle, Vector3 axis)
        {
            Quaternion result;
            INTERNAL_AngleAxis(angle, ref axis, out result);
            return result;
        }

        // About X by x, then Y by y, then Z by z degrees, all about the fixed axes.
        public static Quaternion Euler(float x, float y, float z)
        {
            Vector3 angles = new Vector3(x, y, z);
            Quaternion result;
            INTERNAL_Euler(ref angles, out result);
            return result;
        }

        public static Quaternion Euler(Vector3 angles)
        {
            Quaternion result;
            INTERNAL_Euler(ref angles, out result);
            return result;
        }

        // The inverse of Euler, each angle in 0 to 360 degrees.
        public Vector3 eulerAngles
        {
            get
            {
                Quaternion self = this;
                Vector3 result;
                INTERNAL_EulerAngles(ref self, out result);
                return result;
            }
        }

        // The rotation whose forward (local z) points along the vector, its up in the vertical plane through it.
        public static Quaternion LookRotation(Vector3 forward)
        {
            Quaternion result;
            INTERNAL_LookRotation(ref forward, out result);
            return result;
        }

        // From a (t = 0) to b (t = 1) along the shorter arc; t is not clamped.
        public static Quaternion Slerp(Quaternion a, Quaternion b, float t)
        {
            Quaternion result;
            INTERNAL_Slerp(ref a, ref b, t, out result);
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_AngleAxis(float angle, ref Vector3 axis, out Quaternion result);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_Euler(ref Vector3 angles, out Quaternion result);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_EulerAngles(ref Quaternion rotation, out Vector3 result);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_LookRotation(ref Vector3 forward, out Quaternion result);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_Slerp(ref Quaternion a, ref Quaternion b, float t, out Quaternion result);
    }
}

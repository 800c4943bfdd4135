using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of the node's "Rigidbody" component (this_ptr and native_ptr are Component's). The body
    // exists only while the game runs: in the editor the setters keep the mass and the kinematic flag, the
    // velocities read zero and the pose is the node's.
    public class Rigidbody : Component
    {
        // A force in newtons at a point relative to the body's centre, in world axes.
        public void AddForce(Vector3 force, Vector3 point)
        {
            INTERNAL_add_force(ref force, ref point);
        }

        public void AddForce(Vector3 force)
        {
            Vector3 centre = new Vector3(0.0f, 0.0f, 0.0f);
            INTERNAL_add_force(ref force, ref centre);
        }

        public void AddTorque(Vector3 torque)
        {
            INTERNAL_add_torque(ref torque);
        }

        public Vector3 velocity
        {
            get { Vector3 value; INTERNAL_get_linear_velocity(out value); return value; }
            set { INTERNAL_set_linear_velocity(ref value); }
        }

        // Radians per second about each world axis.
        public Vector3 angularVelocity
        {
            get { Vector3 value; INTERNAL_get_angular_velocity(out value); return value; }
            set { INTERNAL_set_angular_velocity(ref value); }
        }

        public float mass
        {
            get { return INTERNAL_get_mass(); }
            set { INTERNAL_set_mass(value); }
        }

        public bool isKinematic
        {
            get { return INTERNAL_get_is_kinematic(); }
            set { INTERNAL_set_is_kinematic(value); }
        }

        // Moves the body only: the node follows at the next step.
        public Vector3 position
        {
            get { Vector3 value; INTERNAL_get_position(out value); return value; }
            set { INTERNAL_set_position(ref value); }
        }

        public Quaternion rotation
        {
            get { Quaternion value; INTERNAL_get_rotation(out value); return value; }
            set { INTERNAL_set_rotation(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_add_force(ref Vector3 force, ref Vector3 point);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_add_torque(ref Vector3 torque);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_linear_velocity(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_linear_velocity(ref Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_angular_velocity(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_angular_velocity(ref Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern float INTERNAL_get_mass();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_mass(float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool INTERNAL_get_is_kinematic();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_is_kinematic(bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_position(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_position(ref Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_rotation(out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_rotation(ref Quaternion value);
    }
}

using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of the node's "Vehicle" component (this_ptr and native_ptr are Component's). Driving acts
    // while the game runs; angles are degrees.
    public class Vehicle : Component
    {
        public extern int numWheels
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public void ApplyEngineForce(float force, int wheel) { INTERNAL_applyEngineForce(force, wheel); }
        public void SetBrake(float brake, int wheel) { INTERNAL_setBreak(brake, wheel); }
        public void SetSteering(float degrees, int wheel) { INTERNAL_setSteering(degrees, wheel); }
        public float GetSteering(int wheel) { return INTERNAL_getSteering(wheel); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_applyEngineForce(float force, int wheel);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setBreak(float brake, int wheel);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setSteering(float degrees, int wheel);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern float INTERNAL_getSteering(int wheel);
    }
}

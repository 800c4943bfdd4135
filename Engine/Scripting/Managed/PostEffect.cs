using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // Base of the scripts that build a full-screen post effect on their camera: the native post effect,
    // its instance on the camera and its listener.
    public class PostEffect : MonoBehaviour
    {
        internal IntPtr posteffect_ptr;
        internal IntPtr posteffect_instance_ptr;
        internal IntPtr listener_ptr;

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern PostEffect();

        // Creates the effect's compositor; a name that already names one is reported and changes nothing.
        protected void Create(string name) { INTERNAL_create(name); }

        // A new technique, with finalPass set to its output pass; null before Create.
        protected PostEffectTechnique CreateTechnique() { return INTERNAL_createTechnique(); }

        // Enabling on the script's camera adds the effect to the camera's viewport the first time.
        public new extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The camera the effect runs on; null until it was first enabled on one.
        public extern Camera camera
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Called by the native side before each render-quad pass with the pass's identifier and material.
        internal void CallOnMaterialRender(int passId, Material material) { OnMaterialRender(passId, material); }

        protected virtual void OnMaterialRender(int passId, Material material) {}

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_create(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern PostEffectTechnique INTERNAL_createTechnique();
    }
}

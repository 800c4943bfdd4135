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
    }
}

using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of the node's "AudioListener" component (this_ptr and native_ptr are Component's).
    public class AudioListener : Component
    {
        public extern float volume
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Pauses every sound of the game at once.
        public extern bool paused
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}

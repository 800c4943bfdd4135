using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of the node's "AudioSource" component (this_ptr and native_ptr are Component's). Sound
    // plays while the game runs; in the editor the settings are only stored.
    public class AudioSource : Component
    {
        // The clip's path below "Assets/".
        public extern string fileName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool loop
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Plays beside the listener instead of at the node.
        public extern bool is2D
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float volume
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // World units.
        public extern float minDistance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // World units.
        public extern float maxDistance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool isPlaying
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool isPaused
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public void Play() { INTERNAL_play(); }
        public void Pause() { INTERNAL_pause(); }
        public void Resume() { INTERNAL_resume(); }
        public void Stop() { INTERNAL_stop(); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_play();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_pause();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_resume();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_stop();
    }
}

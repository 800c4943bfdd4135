using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of the node's "Animation" component (this_ptr and native_ptr are Component's): plays the
    // clips of its list on its node.
    public class Animation : Component
    {
        public void Play(string clip) { INTERNAL_play(clip); }

        // Fades to the clip over `time` seconds with the engine's three crossfade modes (2 each by default).
        public void CrossFade(string clip, float time, int mode1 = 2, int mode2 = 2, int mode3 = 2)
        {
            INTERNAL_crossFade(clip, time, mode1, mode2, mode3);
        }

        public void Stop() { INTERNAL_stop(); }
        public bool IsPlaying(string clip) { return INTERNAL_isPlaying(clip); }
        public bool GetLoop(string clip) { return INTERNAL_getLoop(clip); }
        public void SetLoop(string clip, bool loop) { INTERNAL_setLoop(clip, loop); }

        // Whether any clip of the list plays or fades.
        public extern bool isPlaying
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_play(string clip);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_crossFade(string clip, float time, int mode1, int mode2, int mode3);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_stop();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool INTERNAL_isPlaying(string clip);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool INTERNAL_getLoop(string clip);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setLoop(string clip, bool loop);
    }
}

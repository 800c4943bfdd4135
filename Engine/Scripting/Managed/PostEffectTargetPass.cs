using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // A target pass of a post-effect technique.
    public class PostEffectTargetPass : Object
    {
        internal IntPtr pass_ptr;
        // The link of the compositor that holds the target pass.
        internal IntPtr owner_link;

        public enum InputMode
        {
            None = 0,
            Previous = 1
        }

        // A new render-quad pass.
        public PostEffectPass CreatePass() { return INTERNAL_createPass(); }

        public InputMode inputMode
        {
            get { return (InputMode)INTERNAL_getInputMode(); }
            set { INTERNAL_setInputMode((int)value); }
        }

        public extern bool onlyInitial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The texture the pass renders into.
        public extern string output
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern PostEffectPass INTERNAL_createPass();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int INTERNAL_getInputMode();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setInputMode(int mode);
    }
}

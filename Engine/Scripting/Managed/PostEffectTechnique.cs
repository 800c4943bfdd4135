using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // One technique of a post effect; finalPass is the pass that writes the technique's output.
    public class PostEffectTechnique : Object
    {
        internal IntPtr technique_ptr;
        // The link of the compositor that holds the technique, through which the engine finds out whether it still
        // does.
        internal IntPtr owner_link;
        public PostEffectTargetPass finalPass;

        // A new target pass that starts from nothing (input mode None).
        public PostEffectTargetPass CreateTargetPass() { return INTERNAL_createTargetPass(); }

        // A texture the size of the render target, 16 bits a pixel.
        public PostEffectTexture CreateTexture(string name) { return INTERNAL_createTexture(name); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern PostEffectTargetPass INTERNAL_createTargetPass();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern PostEffectTexture INTERNAL_createTexture(string name);
    }
}

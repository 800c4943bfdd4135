using System;

namespace OrvikEngine
{
    // One technique of a post effect; finalPass is the pass that writes the technique's output.
    public class PostEffectTechnique : Object
    {
        internal IntPtr technique_ptr;
        public PostEffectTargetPass finalPass;
    }
}

using System;

namespace OrvikEngine
{
    // A target pass of a post-effect technique.
    public class PostEffectTargetPass : Object
    {
        internal IntPtr pass_ptr;
    }
}

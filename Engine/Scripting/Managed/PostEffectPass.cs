using System;

namespace OrvikEngine
{
    // A pass of a post-effect target pass.
    public class PostEffectPass : Object
    {
        internal IntPtr pass_ptr;
    }
}

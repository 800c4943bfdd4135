using System;

namespace OrvikEngine
{
    // A texture definition of a post-effect technique.
    public class PostEffectTexture : Object
    {
        internal IntPtr texture_ptr;
    }
}

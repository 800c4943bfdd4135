using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // A texture definition of a post-effect technique. A width or height of 0 is the render target's times the
    // scale; referenceTarget and referenceName name a texture of another post effect instead.
    public class PostEffectTexture : Object
    {
        internal IntPtr texture_ptr;
        // The link of the compositor that holds the texture definition.
        internal IntPtr owner_link;

        public extern int width
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int height
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float targetWidthScaled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float targetHeightScaled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern string referenceTarget
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern string referenceName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}

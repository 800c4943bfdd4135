using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // A wrapper of one material pass; pass_ptr holds the native pass.
    public class Pass : Object
    {
        internal IntPtr pass_ptr;
        // The link of the material that holds the pass, through which the engine finds out whether it still does.
        internal IntPtr owner_link;

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Pass();

        // 0 transparent alpha, 1 transparent colour, 2 add, 3 modulate, 4 replace; other values are ignored.
        public int blendingMode
        {
            get { return INTERNAL_getBlendingMode(); }
            set { INTERNAL_setBlendingMode(value); }
        }

        // 0 once, 1 once per point light; other values are ignored.
        public int iterationType
        {
            get { return INTERNAL_getIterationType(); }
            set { INTERNAL_setIterationType(value); }
        }

        // Null removes the pass's shader of that stage.
        public extern Shader vertexShader
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern Shader fragmentShader
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int INTERNAL_getBlendingMode();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setBlendingMode(int mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int INTERNAL_getIterationType();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setIterationType(int type);
    }
}

using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // A pass of a post-effect target pass.
    public class PostEffectPass : Object
    {
        internal IntPtr pass_ptr;
        // The link of the compositor that holds the pass.
        internal IntPtr owner_link;

        public enum PassType
        {
            Clear = 0,
            Stencil = 1,
            RenderScene = 2,
            RenderQuad = 3,
            RenderCustom = 4
        }

        public PassType passType
        {
            get { return (PassType)INTERNAL_getPassType(); }
            set { INTERNAL_setPassType((int)value); }
        }

        // Handed to the post effect's OnMaterialRender before the pass is drawn.
        public extern int identifier
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // null when the pass has no material; a name that names no material is reported and changes nothing.
        public extern string materialName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public void SetInput(int textureUnit, string textureName, int index = 0)
        {
            INTERNAL_setInput(textureUnit, textureName, index);
        }

        public void SetFirstRenderQueue(int queue) { INTERNAL_setFirstRenderQueue(queue); }
        public void SetLastRenderQueue(int queue) { INTERNAL_setLastRenderQueue(queue); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int INTERNAL_getPassType();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setPassType(int type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setInput(int unit, string name, int index);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setFirstRenderQueue(int queue);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setLastRenderQueue(int queue);
    }
}

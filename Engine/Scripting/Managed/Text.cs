using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of a user-interface text.
    public class Text : UIElement
    {
        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // The name of a font asset; an unknown name is kept and reported.
        public extern string font
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Pixels of the reference screen.
        public extern float fontSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // 0 Left, 1 Center, 2 Right.
        public int horizontalAlignment
        {
            get { return INTERNAL_get_horizontalAlignment(); }
            set { INTERNAL_set_horizontalAlignment(value); }
        }

        // 0 Top, 1 Middle, 2 Bottom.
        public int verticalAlignment
        {
            get { return INTERNAL_get_verticalAlignment(); }
            set { INTERNAL_set_verticalAlignment(value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int INTERNAL_get_horizontalAlignment();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_horizontalAlignment(int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int INTERNAL_get_verticalAlignment();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_verticalAlignment(int value);
    }
}

using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of a user-interface button: four state colours and images and the interactable flag.
    public class Button : UIElement
    {
        public Color normalStateColor
        {
            get { Color value; get_normalStateColor(out value); return value; }
            set { set_normalStateColor(ref value); }
        }

        public Color hoverStateColor
        {
            get { Color value; get_hoverStateColor(out value); return value; }
            set { set_hoverStateColor(ref value); }
        }

        public Color pressedStateColor
        {
            get { Color value; get_pressedStateColor(out value); return value; }
            set { set_pressedStateColor(ref value); }
        }

        public Color disabledStateColor
        {
            get { Color value; get_disabledStateColor(out value); return value; }
            set { set_disabledStateColor(ref value); }
        }

        // Null when the state has no image.
        public extern Texture2D normalStateImage
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Null when the state has no image.
        public extern Texture2D hoverStateImage
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Null when the state has no image.
        public extern Texture2D pressedStateImage
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Null when the state has no image.
        public extern Texture2D disabledStateImage
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool interactable
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void get_normalStateColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void set_normalStateColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void get_hoverStateColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void set_hoverStateColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void get_pressedStateColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void set_pressedStateColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void get_disabledStateColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void set_disabledStateColor(ref Color value);
    }
}

using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // Base of the twins of the runtime user-interface elements (object_ptr is AttachedObject's). Positions are
    // reference pixels from the canvas's top-left corner, y growing upward; sizes are world units.
    public class UIElement : AttachedObject
    {
        // 0 TopLeft, 1 MiddleLeft, 2 BottomLeft, 3 TopRight, 4 MiddleRight, 5 BottomRight, 6 TopMiddle,
        // 7 BottomMiddle, 8 Center; stored as given.
        public int alignment
        {
            get { return INTERNAL_getAlignment(); }
            set { INTERNAL_setAlignment(value); }
        }

        public Vector2 anchor
        {
            get { Vector2 value; INTERNAL_getAnchor(out value); return value; }
            set { INTERNAL_setAnchor(ref value); }
        }

        public Vector2 size
        {
            get { Vector2 value; INTERNAL_getSize(out value); return value; }
            set { INTERNAL_setSize(ref value); }
        }

        public Color color
        {
            get { Color value; INTERNAL_getColor(out value); return value; }
            set { INTERNAL_setColor(ref value); }
        }

        public Vector2 position
        {
            get { Vector2 value; INTERNAL_getPosition(out value); return value; }
            set { INTERNAL_setPosition(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int INTERNAL_getAlignment();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setAlignment(int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_getAnchor(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setAnchor(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_getSize(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setSize(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_getColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_getPosition(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setPosition(ref Vector2 value);

        // Raised in a running game when the pointer presses, releases (after a press on the element), enters,
        // moves over or leaves the element.
        public event Action<UIElement> onMouseDown;
        public event Action<UIElement> onMouseUp;
        public event Action<UIElement> onMouseEnter;
        public event Action<UIElement> onMouseMove;
        public event Action<UIElement> onMouseLeave;

        // The engine calls these with the element's twin.
        static void CallOnMouseDown(UIElement element) { element?.onMouseDown?.Invoke(element); }
        static void CallOnMouseUp(UIElement element) { element?.onMouseUp?.Invoke(element); }
        static void CallOnMouseEnter(UIElement element) { element?.onMouseEnter?.Invoke(element); }
        static void CallOnMouseMove(UIElement element) { element?.onMouseMove?.Invoke(element); }
        static void CallOnMouseLeave(UIElement element) { element?.onMouseLeave?.Invoke(element); }
    }
}

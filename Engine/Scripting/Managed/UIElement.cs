using System;

namespace OrvikEngine
{
    // Base of the twins of the runtime user-interface elements (object_ptr is AttachedObject's).
    public class UIElement : AttachedObject
    {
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

using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // Keyboard and mouse state of the current frame. Key codes and button numbers are the ones the game's input
    // feeder uses; a code it never reported reads false.
    public static class Input
    {
        public static bool GetKey(int key) { return INTERNAL_get_key(key); }
        public static bool GetKeyDown(int key) { return INTERNAL_get_key_down(key); }
        public static bool GetKeyUp(int key) { return INTERNAL_get_key_up(key); }
        public static bool GetMouseButton(int button) { return INTERNAL_get_mouse_button(button); }
        public static bool GetMouseButtonDown(int button) { return INTERNAL_get_mouse_button_down(button); }
        public static bool GetMouseButtonUp(int button) { return INTERNAL_get_mouse_button_up(button); }

        // Pixels.
        public static Vector2 cursorPosition
        {
            get { Vector2 value; INTERNAL_get_cursor_position(out value); return value; }
        }

        // Pixels, relative to the game's window.
        public static Vector2 cursorRelativePosition
        {
            get { Vector2 value; INTERNAL_get_cursor_relative_position(out value); return value; }
        }

        // Pixels the cursor moved in this frame.
        public static Vector2 cursorDirection
        {
            get { Vector2 value; INTERNAL_get_cursor_direction(out value); return value; }
        }

        // Wheel steps of this frame.
        public static Vector2 mouseWheel
        {
            get { Vector2 value; INTERNAL_get_mouse_wheel(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_get_key(int key);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_get_key_down(int key);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_get_key_up(int key);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_get_mouse_button(int button);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_get_mouse_button_down(int button);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_get_mouse_button_up(int button);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_get_cursor_position(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_get_cursor_relative_position(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_get_cursor_direction(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_get_mouse_wheel(out Vector2 value);
    }
}

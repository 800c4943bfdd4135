using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // Immediate-mode user interface for OnGUI: windows, buttons, images and coloured labels, in fonts the
    // script adds. Outside the game's OnGUI the calls draw nothing and return false or null.
    public static class GUI
    {
        // path is relative to the assets folder; null when the file is missing or the font is refused.
        public static Font AddFont(string path, int size) { return INTERNAL_add_font(path, size); }
        public static void SetFont(Font font) { INTERNAL_set_font(font); }
        public static void UnsetFont() { INTERNAL_unset_font(); }

        // Every BeginWindow needs its EndWindow, whatever BeginWindow returned.
        public static bool BeginWindow(string name, Vector2 position, Vector2 size, float backgroundAlpha = 1.0f,
                                       bool open = true, int flags = 0)
        {
            return INTERNAL_gui_begin_window(name, ref position, ref size, backgroundAlpha, open, flags);
        }
        public static void EndWindow() { INTERNAL_gui_end_window(); }

        public static bool Button(string text, Vector2 position, Vector2 size)
        {
            return INTERNAL_gui_button(text, ref position, ref size);
        }

        public static void Image(Texture2D texture, Vector2 position, Vector2 size, Color tint)
        {
            INTERNAL_gui_image(texture, ref position, ref size, ref tint);
        }

        public static void Label(string text, Vector2 position, Color colour)
        {
            INTERNAL_gui_label(text, ref position, ref colour);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Font INTERNAL_add_font(string path, int size);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_set_font(Font font);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_unset_font();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_gui_begin_window(string name, ref Vector2 position, ref Vector2 size,
                                                             float backgroundAlpha, bool open, int flags);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_gui_end_window();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_gui_button(string text, ref Vector2 position, ref Vector2 size);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_gui_image(Texture2D texture, ref Vector2 position, ref Vector2 size,
                                                      ref Color tint);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_gui_label(string text, ref Vector2 position, ref Color colour);
    }
}

using OrvikEngine;

namespace CoreApi
{
    // User-interface calls as scripts make them.
    public static class Interface
    {
        public static Vector2 Position(UIElement element) { return element.position; }
        public static void SetPosition(UIElement element, Vector2 value) { element.position = value; }
        public static int Alignment(UIElement element) { return element.alignment; }
        public static void SetAlignment(UIElement element, int value) { element.alignment = value; }
        public static Vector2 Anchor(UIElement element) { return element.anchor; }
        public static void SetAnchor(UIElement element, Vector2 value) { element.anchor = value; }
        public static Vector2 Size(UIElement element) { return element.size; }
        public static void SetSize(UIElement element, Vector2 value) { element.size = value; }
        public static Color Tint(UIElement element) { return element.color; }
        public static void SetTint(UIElement element, Color value) { element.color = value; }

        public static string Words(Text text) { return text.text; }
        public static void SetWords(Text text, string value) { text.text = value; }
        public static string Font(Text text) { return text.font; }
        public static void SetFont(Text text, string value) { text.font = value; }
        public static float FontSize(Text text) { return text.fontSize; }
        public static void SetFontSize(Text text, float value) { text.fontSize = value; }
        public static int Horizontal(Text text) { return text.horizontalAlignment; }
        public static void SetHorizontal(Text text, int value) { text.horizontalAlignment = value; }
        public static int Vertical(Text text) { return text.verticalAlignment; }
        public static void SetVertical(Text text, int value) { text.verticalAlignment = value; }

        // States by index: 0 normal, 1 hover, 2 pressed, 3 disabled.
        public static Color StateColor(Button button, int state)
        {
            switch (state)
            {
                case 0: return button.normalStateColor;
                case 1: return button.hoverStateColor;
                case 2: return button.pressedStateColor;
                default: return button.disabledStateColor;
            }
        }
        public static void SetStateColor(Button button, int state, Color value)
        {
            switch (state)
            {
                case 0: button.normalStateColor = value; break;
                case 1: button.hoverStateColor = value; break;
                case 2: button.pressedStateColor = value; break;
                default: button.disabledStateColor = value; break;
            }
        }
        public static Texture2D StateImage(Button button, int state)
        {
            switch (state)
            {
                case 0: return button.normalStateImage;
                case 1: return button.hoverStateImage;
                case 2: return button.pressedStateImage;
                default: return button.disabledStateImage;
            }
        }
        public static void SetStateImage(Button button, int state, Texture2D value)
        {
            switch (state)
            {
                case 0: button.normalStateImage = value; break;
                case 1: button.hoverStateImage = value; break;
                case 2: button.pressedStateImage = value; break;
                default: button.disabledStateImage = value; break;
            }
        }
        public static bool Interactable(Button button) { return button.interactable; }
        public static void SetInteractable(Button button, bool value) { button.interactable = value; }

        public static Texture2D Picture(Image image) { return image.image; }
        public static void SetPicture(Image image, Texture2D value) { image.image = value; }
        // A texture handed from one element to another, as a script copies a look.
        public static void CopyPicture(Image from, Button to) { to.normalStateImage = from.image; }
    }
}

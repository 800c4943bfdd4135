using OrvikEngine;

namespace CoreApi
{
    // The GUI and Texture2D calls one at a time, for the tests to look at ImGui's state around them.
    public static class GuiCases
    {
        public static Font lastFont;

        public static void UnsetWithoutSet() { GUI.UnsetFont(); }

        public static void SetNullThenUnset()
        {
            GUI.SetFont(new Font());
            GUI.SetFont(null);
            GUI.UnsetFont();
        }

        public static void PercentLabel() { GUI.Label("100%", new Vector2(4, 4), new Color(1, 1, 1, 1)); }

        public static void UnloadedImage()
        {
            GUI.Image(new Texture2D(), new Vector2(0, 0), new Vector2(64, 64), new Color(1, 1, 1, 1));
        }

        public static void Button() { GUI.Button("Go", new Vector2(4, 4), new Vector2(40, 20)); }

        // ImGui's own window flags (child window, popup, modal) beside a public one.
        public static void InternalFlagsWindow()
        {
            GUI.BeginWindow("Flagged", new Vector2(10, 10), new Vector2(100, 60), 1.0f, true,
                            (1 << 24) | (1 << 26) | (1 << 27) | 1);
            GUI.EndWindow();
        }

        // Buttons without a label, at the root of a window and of the pass.
        public static void UnlabelledButtons()
        {
            GUI.Button("", new Vector2(4, 4), new Vector2(20, 20));
            GUI.BeginWindow("Unlabelled", new Vector2(10, 10), new Vector2(100, 60));
            GUI.Button("", new Vector2(4, 4), new Vector2(20, 20));
            GUI.Button("", new Vector2(30, 4), new Vector2(20, 20));
            GUI.EndWindow();
        }

        public static void NotFinitePlaces()
        {
            GUI.Button("Nan", new Vector2(float.NaN, 4), new Vector2(20, 20));
            GUI.Label("Far", new Vector2(4, float.PositiveInfinity), new Color(1, 1, 1, 1));
            GUI.BeginWindow("Huge", new Vector2(10, 10), new Vector2(float.PositiveInfinity, 60));
            GUI.EndWindow();
        }

        public static void WindowAndEnd()
        {
            GUI.BeginWindow("Case", new Vector2(10, 10), new Vector2(100, 60));
            GUI.EndWindow();
        }

        public static void EndWithoutBegin() { GUI.EndWindow(); }

        // ImGui aborts on a window ended with a font still pushed inside it.
        public static void FontLeftInsideAWindow()
        {
            GUI.BeginWindow("Font inside", new Vector2(10, 10), new Vector2(100, 60));
            GUI.SetFont(new Font());
            GUI.EndWindow();
        }

        // The font outside the window is not the window's to pop.
        public static void UnsetAcrossAWindow()
        {
            GUI.SetFont(new Font());
            GUI.BeginWindow("Across", new Vector2(10, 10), new Vector2(100, 60));
            GUI.UnsetFont();
            GUI.EndWindow();
            GUI.UnsetFont();
        }

        public static void LeaveWindowAndFontOpen()
        {
            GUI.BeginWindow("Left open", new Vector2(10, 10), new Vector2(100, 60));
            GUI.SetFont(new Font());
        }

        public static Texture2D Load(string path) { return Texture2D.LoadFromFile(path); }
        public static int Width(Texture2D texture) { return texture.width; }
        public static int Height(Texture2D texture) { return texture.height; }
        public static Font AddFont(string path) { return GUI.AddFont(path, 16); }
        public static int NewTextureWidth() { return new Texture2D().width; }
    }

    // A small score window: a red label and a button.
    public class ScoreWindowScript : MonoBehaviour
    {
        void OnGUI()
        {
            if (GUI.BeginWindow("Score", new Vector2(20, 20), new Vector2(200, 110), 1.0f, true, 0))
            {
                GUI.Label("Score 100%", new Vector2(10, 30), new Color(1, 0, 0, 1));
                if (GUI.Button("Play", new Vector2(10, 60), new Vector2(120, 36)))
                    Notes.log += "clicked;";
            }
            GUI.EndWindow();
        }
    }

    // Forgets to end its window and to unset its font, every frame.
    public class LeakyGuiScript : MonoBehaviour
    {
        void OnGUI()
        {
            GUI.BeginWindow("Leaky", new Vector2(240, 20), new Vector2(60, 60), 1.0f, false, 0);
            GUI.SetFont(new Font());
        }
    }
}

namespace CoreApi
{
    // Runs one GuiCases method in its constructor, as an inspector row makes scripts run in the editor.
    public class GuiCtorScript : MonoBehaviour
    {
        static string pending = "";

        public static void Next(string method) { pending = method; }

        public GuiCtorScript()
        {
            typeof(GuiCases).GetMethod(pending).Invoke(null, null);
            Notes.log += "ran " + pending + ";";
        }
    }
}

using System;
using System.Globalization;
using OrvikEngine;

// Scripts and probes of the input, screen, cursor, time, scene, debug and player-preference calls. Every probe
// answers with text, so that a test compares whole results at once.
namespace Io
{
    public static class Text
    {
        public static string Of(Vector2 value)
        {
            return "(" + Of(value.x) + ", " + Of(value.y) + ")";
        }

        public static string Of(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        public static int Int(string text)
        {
            return int.Parse(text, CultureInfo.InvariantCulture);
        }

        public static float Float(string text)
        {
            return float.Parse(text, CultureInfo.InvariantCulture);
        }
    }

    // What the runtime-mode scripts saw, in the order they saw it.
    public static class Record
    {
        public static string text = "";

        public static string Take()
        {
            string taken = text;
            text = "";
            return taken;
        }
    }

    public static class Probes
    {
        public static string Key(string code)
        {
            int key = Text.Int(code);
            return Input.GetKey(key) + "," + Input.GetKeyDown(key) + "," + Input.GetKeyUp(key);
        }

        public static string Button(string number)
        {
            int button = Text.Int(number);
            return Input.GetMouseButton(button) + "," + Input.GetMouseButtonDown(button) + "," +
                   Input.GetMouseButtonUp(button);
        }

        public static string Cursor()
        {
            return Text.Of(Input.cursorPosition) + " " + Text.Of(Input.cursorRelativePosition) + " " +
                   Text.Of(Input.cursorDirection) + " " + Text.Of(Input.mouseWheel);
        }

        public static string Screen()
        {
            return OrvikEngine.Screen.width + "x" + OrvikEngine.Screen.height;
        }

        public static string Clock()
        {
            return Text.Of(Time.deltaTime) + " " + Time.frameRate + " " + Text.Of(Time.timeScale);
        }

        public static string SetTimeScale(string scale)
        {
            Time.timeScale = Text.Float(scale);
            return Text.Of(Time.timeScale);
        }

        public static string SetCursor(string locked, string visible)
        {
            if (visible != "")
                OrvikEngine.Cursor.visible = visible == "True";
            if (locked != "")
                OrvikEngine.Cursor.locked = locked == "True";
            return OrvikEngine.Cursor.locked + "," + OrvikEngine.Cursor.visible;
        }

        public static string LoadedScene()
        {
            string scene = SceneManager.loadedScene;
            return scene == null ? "<null>" : scene;
        }

        public static string LoadScene(string path)
        {
            SceneManager.LoadScene(path == "<null>" ? null : path);
            return "";
        }

        public static string Log(string message)
        {
            Debug.Log(message == "<null>" ? null : message);
            return "";
        }

        public static string SetInt(string key, string value)
        {
            return PlayerPrefs.TrySetInt(key, Text.Int(value)).ToString();
        }

        public static string SetFloat(string key, string value)
        {
            return PlayerPrefs.TrySetFloat(key, Text.Float(value)).ToString();
        }

        public static string SetString(string key, string value)
        {
            return PlayerPrefs.TrySetString(key, value).ToString();
        }

        public static string Get(string key, string defaults)
        {
            string[] parts = defaults.Split('|');
            return PlayerPrefs.GetInt(key, Text.Int(parts[0])) + "|" +
                   Text.Of(PlayerPrefs.GetFloat(key, Text.Float(parts[1]))) + "|" +
                   PlayerPrefs.GetString(key, parts[2]) + "|" + PlayerPrefs.HasKey(key);
        }

        public static string DeleteKey(string key)
        {
            PlayerPrefs.DeleteKey(key);
            return "";
        }

        public static string DeleteAll()
        {
            PlayerPrefs.DeleteAll();
            return "";
        }

        public static string Save()
        {
            PlayerPrefs.Save();
            return "saved";
        }
    }

    // Reads the input that the game's feeder reported for this frame.
    public class InputReader : MonoBehaviour
    {
        void Update()
        {
            Record.text += "space " + Input.GetKey(32) + "," + Input.GetKeyDown(32) + "," + Input.GetKeyUp(32) +
                           "; left " + Input.GetMouseButton(0) + "," + Input.GetMouseButtonDown(0) + "; at " +
                           Text.Of(Input.cursorPosition) + " moved " + Text.Of(Input.cursorDirection) + " wheel " +
                           Text.Of(Input.mouseWheel) + "\n";
        }
    }

    // Slows the game down once it has run for a while, as a pause menu's slow motion would.
    public class SlowMotion : MonoBehaviour
    {
        float elapsed;

        void Update()
        {
            elapsed += Time.deltaTime * Time.timeScale;
            Record.text += Text.Of(Time.deltaTime) + " " + Time.frameRate + " " + Text.Of(Time.timeScale) + "\n";
            if (elapsed >= 0.03f)
                Time.timeScale = 0.5f;
        }
    }

    // Asks for the next level when the player reaches the exit.
    public class LevelExit : MonoBehaviour
    {
        public string nextLevel = "";

        void Update()
        {
            Record.text += SceneManager.loadedScene + " -> " + nextLevel + "\n";
            SceneManager.LoadScene(nextLevel);
            Debug.Log("leaving " + SceneManager.loadedScene);
        }
    }

    // A first-person script that grabs the mouse as soon as it is made: in the editor this must leave the
    // editor's own mouse alone.
    public class MouseLook : MonoBehaviour
    {
        public MouseLook()
        {
            OrvikEngine.Cursor.locked = true;
            OrvikEngine.Cursor.visible = false;
        }

        void Update()
        {
            Record.text += OrvikEngine.Cursor.locked + "," + OrvikEngine.Cursor.visible + "\n";
        }
    }

    // Keeps the best score across levels.
    public class HighScore : MonoBehaviour
    {
        void Update()
        {
            int best = PlayerPrefs.GetInt("best", 0);
            PlayerPrefs.SetInt("best", best + 10);
            PlayerPrefs.SetString("player", "Zoë");
            PlayerPrefs.Save();
            Record.text += PlayerPrefs.GetInt("best") + " " + PlayerPrefs.GetString("player") + "\n";
        }
    }
}

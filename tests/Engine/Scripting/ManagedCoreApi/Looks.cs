using System.Globalization;
using OrvikEngine;

namespace CoreApi
{
    // Material and pass calls as scripts make them.
    public static class Looks
    {
        public static Material Find(string name) { return Material.Find(name); }
        public static string Name(Material m) { return m.name; }
        public static int RenderingType(Material m) { return m.renderingType; }
        public static void SetRenderingType(Material m, int type) { m.renderingType = type; }
        public static int PassCount(Material m) { return m.passCount; }
        public static Pass GetPass(Material m, int index) { return m.GetPass(index); }
        public static Pass AddPass(Material m) { return m.AddPass(); }
        public static void RemovePass(Material m, int index) { m.RemovePass(index); }

        public static int Blending(Pass p) { return p.blendingMode; }
        public static void SetBlending(Pass p, int mode) { p.blendingMode = mode; }
        public static int Iteration(Pass p) { return p.iterationType; }
        public static void SetIteration(Pass p, int type) { p.iterationType = type; }
        public static Shader VertexShader(Pass p) { return p.vertexShader; }
        public static void SetVertexShader(Pass p, Shader s) { p.vertexShader = s; }
        public static Shader FragmentShader(Pass p) { return p.fragmentShader; }
        public static void SetFragmentShader(Pass p, Shader s) { p.fragmentShader = s; }
        public static Shader FindShader(string name) { return Shader.Find(name); }

        public static int GetInt(Material m, string name) { return m.GetInt(name); }
        public static void SetInt(Material m, string name, int v) { m.SetInt(name, v); }
        public static float GetFloat(Material m, string name) { return m.GetFloat(name); }
        public static void SetFloat(Material m, string name, float v) { m.SetFloat(name, v); }
        public static Vector2 GetVector2(Material m, string name) { return m.GetVector2(name); }
        public static void SetVector2(Material m, string name, Vector2 v) { m.SetVector2(name, v); }
        public static Vector3 GetVector3(Material m, string name) { return m.GetVector3(name); }
        public static void SetVector3(Material m, string name, Vector3 v) { m.SetVector3(name, v); }
        public static Vector4 GetVector4(Material m, string name) { return m.GetVector4(name); }
        public static void SetVector4(Material m, string name, Vector4 v) { m.SetVector4(name, v); }
        public static Matrix3 GetMatrix3(Material m, string name) { return m.GetMatrix3(name); }
        public static void SetMatrix3(Material m, string name, Matrix3 v) { m.SetMatrix3(name, v); }
        public static Matrix4 GetMatrix4(Material m, string name) { return m.GetMatrix4(name); }
        public static void SetMatrix4(Material m, string name, Matrix4 v) { m.SetMatrix4(name, v); }
        public static int GetAuto(Material m, string name) { return m.GetAuto(name); }
        public static void SetAuto(Material m, string name, int type) { m.SetAuto(name, type); }
    }

    // Frame 1 tints the board's own material green through its shared parameter; frame 2 gives its pass the shader
    // that paints blue.
    public class RepaintScript : MonoBehaviour
    {
        int frame;

        void Update()
        {
            ++frame;
            Material own = ((Entity)GameObject.Find("Board").attachedObject).GetSubEntity(0).material;
            if (frame == 1)
                own.SetVector4("tint", new Vector4(0.0f, 1.0f, 0.0f, 1.0f));
            else if (frame == 2)
                own.GetPass(0).fragmentShader = Shader.Find("Looks/BlueFP");
        }
    }

    // The material and pass calls from a constructor, as an inspector row runs it in the editor.
    public class LooksInConstructor : MonoBehaviour
    {
        public static string log = "";

        public static string Log() { return log; }

        public LooksInConstructor()
        {
            Material m = Material.Find("Looks/Plain");
            if (m == null)
                return;
            m.SetFloat("strength", 2.0f);
            Pass added = m.AddPass();
            added.blendingMode = 2;
            added.iterationType = 7;
            added.vertexShader = null;
            int blending = added.blendingMode, iteration = added.iterationType;
            m.RemovePass(m.passCount - 1);
            log = m.GetFloat("strength").ToString(CultureInfo.InvariantCulture) + " " + m.passCount + " " + blending +
                  " " + iteration + " " + (Material.Find("nothing") == null) + " " + (m.GetPass(5) == null);
        }
    }
}

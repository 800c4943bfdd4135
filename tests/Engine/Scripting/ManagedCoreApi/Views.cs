using System.Globalization;
using OrvikEngine;

namespace CoreApi
{
    // Camera, entity, shader and utility calls as scripts make them; results come back as short texts.
    public static class Views
    {
        static string F(float v)
        {
            return v.ToString("0.###", CultureInfo.InvariantCulture);
        }

        static string V(Vector3 v)
        {
            return "(" + F(v.x) + " " + F(v.y) + " " + F(v.z) + ")";
        }

        static Camera CameraOf(string name)
        {
            return (Camera)GameObject.Find(name).attachedObject;
        }

        public static SubEntity SubEntityAt(string name, int index)
        {
            return ((Entity)GameObject.Find(name).attachedObject).GetSubEntity(index);
        }

        public static int SubEntityCount(string name)
        {
            return ((Entity)GameObject.Find(name).attachedObject).subEntitiesCount;
        }

        public static Material[] MaterialTwice(string name)
        {
            SubEntity sub = SubEntityAt(name, 0);
            return new Material[] { sub.material, sub.material };
        }

        public static Material SharedMaterial(string name)
        {
            return SubEntityAt(name, 0).sharedMaterial;
        }

        public static void SetMaterials(string name, Material current, Material shared)
        {
            SubEntity sub = SubEntityAt(name, 0);
            sub.material = current;
            sub.sharedMaterial = shared;
        }

        public static string WorldToScreen(string camera, Vector3 world)
        {
            return V(CameraOf(camera).WorldToScreenPoint(world));
        }

        public static string ScreenToWorld(string camera, Vector3 screen)
        {
            return V(CameraOf(camera).ScreenToWorldPoint(screen));
        }

        public static string Clip(string camera)
        {
            Camera c = CameraOf(camera);
            return F(c.nearClipDistance) + " " + F(c.farClipDistance);
        }

        public static string SetClip(string camera, float near, float far)
        {
            Camera c = CameraOf(camera);
            c.nearClipDistance = near;
            c.farClipDistance = far;
            return Clip(camera);
        }

        public static Matrix4 View(string camera, bool own)
        {
            return CameraOf(camera).GetViewMatrix(own);
        }

        public static Matrix4 Projection(string camera)
        {
            return CameraOf(camera).projectionMatrix;
        }

        public static Vector3[] Corners(string camera)
        {
            return CameraOf(camera).GetWorldSpaceCorners();
        }

        public static string CarrierOf(string camera)
        {
            GameObject carrier = CameraOf(camera).gameObject;
            return carrier == null ? "null" : carrier.name;
        }

        public static bool Visible(string camera)
        {
            return CameraOf(camera).IsObjectVisible(GameObject.Find(camera));
        }

        public static Camera Main()
        {
            return Camera.main;
        }

        public static void SetMain(string camera)
        {
            Camera.main = camera == null ? null : CameraOf(camera);
        }

        public static string Range(float min, float max)
        {
            return F(Random.Range(min, max));
        }

        // Draws `count` values; "low high mean" of what came.
        public static string Draws(float min, float max, int count)
        {
            float low = float.MaxValue, high = float.MinValue;
            double sum = 0;
            for (int i = 0; i < count; ++i)
            {
                float v = Random.Range(min, max);
                if (v < low) low = v;
                if (v > high) high = v;
                sum += v;
            }
            return low.ToString("R", CultureInfo.InvariantCulture) + " " + high.ToString("R", CultureInfo.InvariantCulture) +
                   " " + (sum / count).ToString("R", CultureInfo.InvariantCulture);
        }

        public static bool Exists(string path)
        {
            return Asset.Exists(path);
        }

        public static string AssetsPath()
        {
            return Application.assetsPath;
        }

        public static void Quit()
        {
            Application.Quit();
        }

        public static string FindShader(string name)
        {
            Shader shader = Shader.Find(name);
            return shader == null ? "null" : shader.name + " " + shader.type;
        }
    }

    // Makes the camera and utility calls from its constructor, as an inspector row does in the editor; every result
    // is noted.
    public class ViewsInConstructor : MonoBehaviour
    {
        public static string log = "";

        public static string Log()
        {
            return log;
        }

        public ViewsInConstructor()
        {
            GameObject holder = GameObject.Find("Blind");
            Camera eye = holder == null ? null : (Camera)holder.attachedObject;
            if (eye == null)
                return;
            log = "main " + (Camera.main == null ? "null" : "set") + ";";
            Camera.main = eye;
            log += "main after set " + (Camera.main == null ? "null" : "set") + ";";
            eye.nearClipDistance = 0;
            log += "near " + eye.nearClipDistance.ToString(CultureInfo.InvariantCulture) + ";";
            Vector3 p = eye.WorldToScreenPoint(new Vector3(1, 2, 3));
            log += "screen " + p.x.ToString(CultureInfo.InvariantCulture) + ";";
            log += "exists " + Asset.Exists("") + ";";
            Material m = ((Entity)GameObject.Find("Crate").attachedObject).GetSubEntity(0).material;
            log += "material " + (m == null ? "null" : "set") + ";";
        }
    }
}

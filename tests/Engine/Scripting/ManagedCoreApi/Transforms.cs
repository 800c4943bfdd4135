using OrvikEngine;

namespace CoreApi
{
    // Transform and rotation calls as scripts make them.
    public static class Transforms
    {
        public static Vector3 Position(Transform t) { return t.position; }
        public static void SetPosition(Transform t, Vector3 v) { t.position = v; }
        public static Vector3 LocalPosition(Transform t) { return t.localPosition; }
        public static Quaternion Rotation(Transform t) { return t.rotation; }
        public static Quaternion LocalRotation(Transform t) { return t.localRotation; }
        public static void SetLocalRotation(Transform t, Quaternion q) { t.localRotation = q; }
        public static void SetRotation(Transform t, Quaternion q) { t.rotation = q; }
        public static Vector3 Scale(Transform t) { return t.scale; }
        public static void SetScale(Transform t, Vector3 v) { t.scale = v; }
        public static Transform Parent(Transform t) { return t.parent; }
        public static void SetParent(Transform t, Transform parent) { t.parent = parent; }
        public static int ChildCount(Transform t) { return t.childCount; }
        public static Transform Child(Transform t, int index) { return t.GetChild(index); }
        public static Transform FindChild(Transform t, string name) { return t.Find(name); }

        public static Quaternion Euler(float x, float y, float z) { return Quaternion.Euler(x, y, z); }
        public static Vector3 EulerAngles(Quaternion q) { return q.eulerAngles; }
        public static Quaternion AngleAxis(float angle, Vector3 axis) { return Quaternion.AngleAxis(angle, axis); }
        public static Quaternion LookRotation(Vector3 forward) { return Quaternion.LookRotation(forward); }
        public static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return Quaternion.Slerp(a, b, t); }
    }
}

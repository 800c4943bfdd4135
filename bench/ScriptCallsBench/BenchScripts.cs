using System.Runtime.CompilerServices;
using OrvikEngine;

namespace BenchCalls
{
    // What every one of the bench's scripts does each frame: read and write its position and find an object.
    public class CallsScript : MonoBehaviour
    {
        void Update()
        {
            Transform t = transform;
            Vector3 p = t.position;
            p.x += 0.001f;
            t.position = p;
            GameObject.Find("Target");
        }
    }

    // Nothing but the call into the script.
    public class EmptyScript : MonoBehaviour
    {
        void Update()
        {
        }
    }

    // Tight loops of one call each, so that a call's own cost shows.
    public static class Loops
    {
        // Registered by the bench: a native function that does nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Empty();

        public static void EmptyCalls(int count)
        {
            for (int i = 0; i < count; ++i)
                Empty();
        }

        public static void GetPositionCalls(Transform t, int count)
        {
            float sum = 0.0f;
            for (int i = 0; i < count; ++i)
                sum += t.position.x;
        }

        public static void SetPositionCalls(Transform t, int count)
        {
            Vector3 p = new Vector3(1.0f, 2.0f, 3.0f);
            for (int i = 0; i < count; ++i)
                t.position = p;
        }

        public static void FindCalls(string name, int count)
        {
            for (int i = 0; i < count; ++i)
                GameObject.Find(name);
        }

        public static void GetMaterialCalls(SubEntity s, int count)
        {
            Material last = null;
            for (int i = 0; i < count; ++i)
                last = s.material;
        }

        public static void SetFloatCalls(Material m, int count)
        {
            for (int i = 0; i < count; ++i)
                m.SetFloat("strength", 0.5f);
        }

        public static void WorldToScreenCalls(Camera c, int count)
        {
            Vector3 p = new Vector3(1.0f, 2.0f, -30.0f);
            float sum = 0.0f;
            for (int i = 0; i < count; ++i)
                sum += c.WorldToScreenPoint(p).x;
        }
    }
}

using System;

// An engine assembly of an older build: a few of the classes, one of them without a field the host needs.
namespace OrvikEngine
{
    public class Object
    {
    }

    public class Component : Object
    {
        internal IntPtr this_ptr;
        internal IntPtr native_ptr;
    }

    public class MonoBehaviour : Component
    {
        public void Destroy()
        {
        }
    }

    public class GameObject : Object
    {
        internal IntPtr native_ptr;
    }

    public struct Vector3
    {
        public float x;
        public float y;
    }

    public static class EntryPoint
    {
        public static void Main(string[] args)
        {
        }
    }
}

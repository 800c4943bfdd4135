using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // A wrapper of an engine shader; the native side creates it and sets asset_ptr.
    public class Shader : Asset
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Shader();

        // Null when the project has no shader of that name.
        public static Shader Find(string name)
        {
            return INTERNAL_find(name);
        }

        public extern string name { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // 0 a vertex shader, 1 a fragment shader.
        public int type
        {
            get { return INTERNAL_getType(); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Shader INTERNAL_find(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int INTERNAL_getType();
    }
}

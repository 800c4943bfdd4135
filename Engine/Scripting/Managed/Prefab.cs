using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // Prefab files of the project's assets folder, placed into the running scene.
    public static class Prefab
    {
        // path is relative to the assets folder ("Props/Crate.prefab"); null when the prefab cannot be loaded.
        public static GameObject Instantiate(string path, Vector3 position, Quaternion rotation)
        {
            return INTERNAL_instantiate(path, ref position, ref rotation);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern GameObject INTERNAL_instantiate(string path, ref Vector3 position, ref Quaternion rotation);
    }
}

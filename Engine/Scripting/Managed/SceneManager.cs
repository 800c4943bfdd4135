using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The game's scenes.
    public static class SceneManager
    {
        // The open scene's path below "Assets/"; "" when none is open.
        public static extern string loadedScene
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Asks for the ".scene" file at this path below "Assets/" to be loaded next.
        public static void LoadScene(string path) { INTERNAL_load_scene(path); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_load_scene(string path);
    }
}

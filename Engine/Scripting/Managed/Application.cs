using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    public static class Application
    {
        // The project's assets folder, ending in "/".
        public static extern string assetsPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Asks the game to end after this frame; the editor ignores it.
        public static void Quit()
        {
            INTERNAL_quit();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_quit();
    }
}

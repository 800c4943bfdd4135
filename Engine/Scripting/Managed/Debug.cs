using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // Messages of the game's scripts, shown in the console.
    public static class Debug
    {
        public static void Log(object message)
        {
            if (message != null)
                INTERNAL_log(message.ToString());
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_log(string message);
    }
}

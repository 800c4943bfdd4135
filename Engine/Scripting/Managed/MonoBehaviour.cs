using System;
using System.Reflection;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // Base class of the game's scripts. native_ptr (declared by Component) holds the scene node that owns
    // the script, script_ptr the native ScriptInstance.
    public class MonoBehaviour : Component
    {
        internal IntPtr script_ptr;

        // Runs after the script's own field initialisers and before its constructor's body; the native side
        // binds the object to its node and instance afterwards.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern MonoBehaviour();

        // Called by the native side (non-virtually) just before it releases the script object. Sends the
        // script's own OnDestroy(), when its class declares one, the way a script message is sent.
        public void Destroy()
        {
            MethodInfo onDestroy = GetType().GetMethod("OnDestroy",
                BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic, null, Type.EmptyTypes, null);
            if (onDestroy != null && onDestroy.DeclaringType != typeof(MonoBehaviour))
                onDestroy.Invoke(this, null);
        }
    }
}

using System;
using System.Reflection;

namespace OrvikEngine
{
    // Base class of the game's scripts. native_ptr (declared by Component) holds the scene node that owns
    // the script, script_ptr the native ScriptInstance.
    public class MonoBehaviour : Component
    {
        internal IntPtr script_ptr;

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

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

        public new extern GameObject gameObject
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern Transform transform
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern string uniqueName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Enabling a script of an active node that has not started yet sends it "Start".
        public new extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Animation animation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern AudioSource audioSource
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern NavMeshAgent navMeshAgent
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern Rigidbody rigidbody
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public T GetComponent<T>() where T : Component
        {
            return INTERNAL_get_component_t(typeof(T)) as T;
        }

        // The node's first script of that class or of a class derived from it.
        public MonoBehaviour GetMonoBehaviour(string className)
        {
            return INTERNAL_get_mono_behaviour(className);
        }

        public T GetMonoBehaviour<T>() where T : MonoBehaviour
        {
            return INTERNAL_get_mono_behaviour_t(typeof(T)) as T;
        }

        public static T FindObjectOfType<T>(bool includeInactive = false) where T : class
        {
            return INTERNAL_find_object_of_type_t(typeof(T), includeInactive) as T;
        }

        public static T[] FindObjectsOfType<T>(bool includeInactive = false) where T : class
        {
            return INTERNAL_find_objects_of_type_t(typeof(T), includeInactive) as T[];
        }

        // A game object goes with its children once the current script call has returned; a component goes at once.
        public void Destroy(GameObject gameObject)
        {
            INTERNAL_destroy_game_object(gameObject);
        }

        public void Destroy(Component component)
        {
            if (component is MonoBehaviour)
                INTERNAL_destroy(component);
            else
                INTERNAL_destroy_component(component);
        }

        public void Destroy(Object target)
        {
            if (target is GameObject)
                INTERNAL_destroy_game_object((GameObject)target);
            else if (target is Component && !(target is MonoBehaviour))
                INTERNAL_destroy_component((Component)target);
            else
                INTERNAL_destroy(target);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component INTERNAL_get_component_t(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern MonoBehaviour INTERNAL_get_mono_behaviour(string className);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern MonoBehaviour INTERNAL_get_mono_behaviour_t(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern object INTERNAL_find_object_of_type_t(Type type, bool includeInactive);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Array INTERNAL_find_objects_of_type_t(Type type, bool includeInactive);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_destroy(Object target);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_destroy_component(Component component);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_destroy_game_object(GameObject gameObject);
    }
}

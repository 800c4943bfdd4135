using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of a scene node. The native side writes the node's address into native_ptr when it
    // creates the twin and clears it when the node is destroyed.
    public class GameObject : Object
    {
        internal IntPtr native_ptr;

        // The native side creates every game object and its twin; a script's own "new GameObject()" gets an
        // object bound to nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern GameObject();

        // The first game object of the scene with that name; null when there is none.
        public static GameObject Find(string name)
        {
            return INTERNAL_find(name);
        }

        public static GameObject FindByUniqueName(string uniqueName)
        {
            return INTERNAL_getByUniqueName(uniqueName);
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

        public extern Transform transform
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The object's own flag; it is active only while its parents are enabled too.
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern string tag
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern string layer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern AttachedObject attachedObject
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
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

        // The object's first script of exactly that class.
        public MonoBehaviour GetMonoBehaviour(string className)
        {
            return INTERNAL_get_mono_behaviour(className);
        }

        public T GetMonoBehaviour<T>() where T : MonoBehaviour
        {
            return INTERNAL_get_mono_behaviour_t(typeof(T)) as T;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern GameObject INTERNAL_find(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern GameObject INTERNAL_getByUniqueName(string uniqueName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component INTERNAL_get_component_t(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern MonoBehaviour INTERNAL_get_mono_behaviour(string className);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern MonoBehaviour INTERNAL_get_mono_behaviour_t(Type type);
    }
}

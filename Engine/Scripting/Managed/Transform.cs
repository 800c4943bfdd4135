using System;
using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of a scene node's transform; native_ptr holds the scene node.
    public class Transform : Object
    {
        internal IntPtr native_ptr;

        // World position; with a rigid body, where its body is.
        public Vector3 position
        {
            get { Vector3 value; INTERNAL_get_position(out value); return value; }
            set { INTERNAL_set_position(ref value); }
        }

        public Quaternion rotation
        {
            get { Quaternion value; INTERNAL_get_rotation(out value); return value; }
            set { INTERNAL_set_rotation(ref value); }
        }

        public Vector3 localPosition
        {
            get { Vector3 value; INTERNAL_get_local_position(out value); return value; }
            set { INTERNAL_set_local_position(ref value); }
        }

        public Quaternion localRotation
        {
            get { Quaternion value; INTERNAL_get_local_rotation(out value); return value; }
            set { INTERNAL_set_local_rotation(ref value); }
        }

        // Reads the world scale and sets the node's own: the two agree only while the parents are unscaled.
        public Vector3 scale
        {
            get { Vector3 value; INTERNAL_get_scale(out value); return value; }
            set { INTERNAL_set_scale(ref value); }
        }

        // Null for a top-level object; setting null makes the object top-level. The world pose stays.
        public extern Transform parent
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int childCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern GameObject gameObject
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public Transform GetChild(int index)
        {
            return INTERNAL_get_child(index);
        }

        // The first direct child of that name.
        public Transform Find(string name)
        {
            return INTERNAL_find_child(name);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_position(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_position(ref Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_rotation(out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_rotation(ref Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_local_position(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_local_position(ref Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_local_rotation(out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_local_rotation(ref Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_scale(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_scale(ref Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Transform INTERNAL_get_child(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Transform INTERNAL_find_child(string name);
    }
}

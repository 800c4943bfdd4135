using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // A wrapper of an engine material; the native side creates it and sets asset_ptr. Passes are those of the
    // material's first technique; a material without one has no passes.
    public class Material : Asset
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Material();

        // Null when the project has no material of that name.
        public static Material Find(string name)
        {
            return INTERNAL_find(name);
        }

        public extern string name { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // 0 forward, 1 deferred.
        public int renderingType
        {
            get { return INTERNAL_getRenderingType(); }
            set { INTERNAL_setRenderingType(value); }
        }

        public extern int passCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public Pass GetPass(int index) { return INTERNAL_getPass(index); }
        public Pass AddPass() { return INTERNAL_addPass(); }
        public void RemovePass(int index) { INTERNAL_removePass(index); }

        // The shared parameters: setting one adds it when the material does not declare it; reading an unknown
        // name gives zero.
        public int GetInt(string name) { return INTERNAL_getParameterInt(name); }
        public float GetFloat(string name) { return INTERNAL_getParameterFloat(name); }
        public Vector2 GetVector2(string name) { Vector2 v; INTERNAL_getParameterVec2(name, out v); return v; }
        public Vector3 GetVector3(string name) { Vector3 v; INTERNAL_getParameterVec3(name, out v); return v; }
        public Vector4 GetVector4(string name) { Vector4 v; INTERNAL_getParameterVec4(name, out v); return v; }
        public Matrix3 GetMatrix3(string name) { Matrix3 m; INTERNAL_getParameterMat3(name, out m); return m; }
        public Matrix4 GetMatrix4(string name) { Matrix4 m; INTERNAL_getParameterMat4(name, out m); return m; }
        public int GetAuto(string name) { return INTERNAL_getParameterAuto(name); }
        public void SetInt(string name, int value) { INTERNAL_setParameterInt(name, value); }
        public void SetFloat(string name, float value) { INTERNAL_setParameterFloat(name, value); }
        public void SetVector2(string name, Vector2 value) { INTERNAL_setParameterVec2(name, ref value); }
        public void SetVector3(string name, Vector3 value) { INTERNAL_setParameterVec3(name, ref value); }
        public void SetVector4(string name, Vector4 value) { INTERNAL_setParameterVec4(name, ref value); }
        public void SetMatrix3(string name, Matrix3 value) { INTERNAL_setParameterMat3(name, ref value); }
        public void SetMatrix4(string name, Matrix4 value) { INTERNAL_setParameterMat4(name, ref value); }
        public void SetAuto(string name, int autoConstantType) { INTERNAL_setParameterAuto(name, autoConstantType); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Material INTERNAL_find(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int INTERNAL_getRenderingType();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setRenderingType(int type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Pass INTERNAL_getPass(int index);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Pass INTERNAL_addPass();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_removePass(int index);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int INTERNAL_getParameterInt(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern float INTERNAL_getParameterFloat(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_getParameterVec2(string name, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_getParameterVec3(string name, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_getParameterVec4(string name, out Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_getParameterMat3(string name, out Matrix3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_getParameterMat4(string name, out Matrix4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int INTERNAL_getParameterAuto(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setParameterInt(string name, int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setParameterFloat(string name, float value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setParameterVec2(string name, ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setParameterVec3(string name, ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setParameterVec4(string name, ref Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setParameterMat3(string name, ref Matrix3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setParameterMat4(string name, ref Matrix4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_setParameterAuto(string name, int autoConstantType);
    }
}

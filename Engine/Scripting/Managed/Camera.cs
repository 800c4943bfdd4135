using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of a camera.
    public class Camera : AttachedObject
    {
        // Greater than zero; a value of zero or less is refused with a console error.
        public extern float nearClipDistance
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern float farClipDistance
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // The camera the game renders with; always null in the editor.
        public static extern Camera main
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public Matrix4 projectionMatrix
        {
            get { Matrix4 value; INTERNAL_getProjectionMatrixWithRSDepth(out value); return value; }
        }

        public Matrix4 GetViewMatrix(bool ownFrustumOnly)
        {
            Matrix4 value;
            INTERNAL_getViewMatrix(ownFrustumOnly, out value);
            return value;
        }

        // Near plane top-right, top-left, bottom-left, bottom-right, then the far plane in the same order.
        public Vector3[] GetWorldSpaceCorners()
        {
            Vector3 c0, c1, c2, c3, c4, c5, c6, c7;
            INTERNAL_getWorldSpaceCorners(out c0, out c1, out c2, out c3, out c4, out c5, out c6, out c7);
            return new Vector3[] { c0, c1, c2, c3, c4, c5, c6, c7 };
        }

        public bool IsObjectVisible(GameObject gameObject)
        {
            return INTERNAL_isObjectVisible(gameObject);
        }

        // x and y are pixels from the viewport's top left, z the distance along the ray.
        public Vector3 ScreenToWorldPoint(Vector3 screen)
        {
            Vector3 world;
            INTERNAL_screenToWorldPoint(ref screen, out world);
            return world;
        }

        // x and y are pixels from the viewport's bottom left.
        public Vector3 WorldToScreenPoint(Vector3 world)
        {
            Vector3 screen;
            INTERNAL_worldToScreenPoint(ref world, out screen);
            return screen;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_getProjectionMatrixWithRSDepth(out Matrix4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_getViewMatrix(bool ownFrustumOnly, out Matrix4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_getWorldSpaceCorners(out Vector3 c0, out Vector3 c1, out Vector3 c2, out Vector3 c3,
                                                          out Vector3 c4, out Vector3 c5, out Vector3 c6, out Vector3 c7);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool INTERNAL_isObjectVisible(GameObject gameObject);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_screenToWorldPoint(ref Vector3 screen, out Vector3 world);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_worldToScreenPoint(ref Vector3 world, out Vector3 screen);
    }
}

namespace OrvikEngine
{
    // A 4 by 4 matrix stored column by column: m00, m10, m20, m30, then the second column, and so on.
    public struct Matrix4
    {
        public float m00, m10, m20, m30;
        public float m01, m11, m21, m31;
        public float m02, m12, m22, m32;
        public float m03, m13, m23, m33;
    }
}

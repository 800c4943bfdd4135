namespace OrvikEngine
{
    // A 3 by 3 matrix stored column by column: m00, m10, m20, then the second column, and so on.
    public struct Matrix3
    {
        public float m00, m10, m20;
        public float m01, m11, m21;
        public float m02, m12, m22;
    }
}

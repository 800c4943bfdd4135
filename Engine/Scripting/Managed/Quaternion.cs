namespace OrvikEngine
{
    // A rotation in the field order x, y, z, w; the native side reorders to OGRE's w, x, y, z.
    public struct Quaternion
    {
        public float x;
        public float y;
        public float z;
        public float w;

        public Quaternion(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }
    }
}

namespace OrvikEngine
{
    // Two floats; the native side reads and writes x and y by name.
    public struct Vector2
    {
        public float x;
        public float y;

        public Vector2(float x, float y)
        {
            this.x = x;
            this.y = y;
        }
    }
}

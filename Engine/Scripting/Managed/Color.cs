namespace OrvikEngine
{
    // A colour of four floats from 0 to 1; the native side reads and writes r, g, b and a by name.
    public struct Color
    {
        public float r;
        public float g;
        public float b;
        public float a;

        public Color(float r, float g, float b, float a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }
    }
}

namespace OrvikEngine
{
    // What a script learns of one contact: the other game object, the contact point and its normal.
    public class Collision
    {
        public GameObject other;
        public Vector3 point;
        public Vector3 normal;
    }
}

namespace OrvikEngine
{
    // Base of the twins of the collider components.
    public class Collider : Component
    {
    }
}

namespace OrvikEngine
{
    // The managed twin of the node's "BoxCollider" component.
    public class BoxCollider : Collider
    {
    }
}

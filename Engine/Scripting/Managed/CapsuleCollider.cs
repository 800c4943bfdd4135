namespace OrvikEngine
{
    // The managed twin of the node's "CapsuleCollider" component.
    public class CapsuleCollider : Collider
    {
    }
}

namespace OrvikEngine
{
    // The managed twin of the node's "SphereCollider" component.
    public class SphereCollider : Collider
    {
    }
}

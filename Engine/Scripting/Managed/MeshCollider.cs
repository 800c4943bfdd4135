namespace OrvikEngine
{
    // The managed twin of the node's "MeshCollider" component.
    public class MeshCollider : Collider
    {
    }
}

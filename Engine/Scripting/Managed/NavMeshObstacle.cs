namespace OrvikEngine
{
    // The managed twin of the node's "NavMeshObstacle" component (this_ptr and native_ptr are Component's).
    public class NavMeshObstacle : Component
    {
    }
}

namespace OrvikEngine
{
    // The managed twin of the node's "NavMeshAgent" component (this_ptr and native_ptr are Component's).
    public class NavMeshAgent : Component
    {
    }
}

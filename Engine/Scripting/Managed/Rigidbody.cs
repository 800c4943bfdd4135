namespace OrvikEngine
{
    // The managed twin of the node's "Rigidbody" component (this_ptr and native_ptr are Component's).
    public class Rigidbody : Component
    {
    }
}

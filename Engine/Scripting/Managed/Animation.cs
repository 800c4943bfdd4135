namespace OrvikEngine
{
    // The managed twin of the node's "Animation" component (this_ptr and native_ptr are Component's).
    public class Animation : Component
    {
    }
}

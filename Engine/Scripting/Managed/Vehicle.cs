namespace OrvikEngine
{
    // The managed twin of the node's "Vehicle" component (this_ptr and native_ptr are Component's).
    public class Vehicle : Component
    {
    }
}

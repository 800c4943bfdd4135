namespace OrvikEngine
{
    // The managed twin of the node's "AudioListener" component (this_ptr and native_ptr are Component's).
    public class AudioListener : Component
    {
    }
}

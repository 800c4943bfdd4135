namespace OrvikEngine
{
    // The managed twin of the node's "AudioSource" component (this_ptr and native_ptr are Component's).
    public class AudioSource : Component
    {
    }
}

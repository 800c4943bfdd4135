namespace OrvikEngine
{
    // The managed twin of a camera.
    public class Camera : AttachedObject
    {
    }
}

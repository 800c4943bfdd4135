namespace OrvikEngine
{
    // The managed twin of a user-interface image.
    public class Image : UIElement
    {
    }
}

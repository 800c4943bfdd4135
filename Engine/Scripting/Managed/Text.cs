namespace OrvikEngine
{
    // The managed twin of a user-interface text.
    public class Text : UIElement
    {
    }
}

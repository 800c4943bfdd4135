namespace OrvikEngine
{
    // The managed twin of a user-interface button.
    public class Button : UIElement
    {
    }
}

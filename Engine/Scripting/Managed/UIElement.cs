namespace OrvikEngine
{
    // Base of the twins of the runtime user-interface elements (object_ptr is AttachedObject's).
    public class UIElement : AttachedObject
    {
    }
}

namespace OrvikEngine
{
    // Base of everything a script reaches in the engine.
    public class Object
    {
    }
}

namespace OrvikEngine
{
    // The managed twin of an entity.
    public class Entity : AttachedObject
    {
    }
}

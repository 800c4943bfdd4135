using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of an entity.
    public class Entity : AttachedObject
    {
        public extern int subEntitiesCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Null outside 0 to subEntitiesCount - 1.
        public SubEntity GetSubEntity(int index)
        {
            return INTERNAL_getSubEntity(index);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern SubEntity INTERNAL_getSubEntity(int index);
    }
}

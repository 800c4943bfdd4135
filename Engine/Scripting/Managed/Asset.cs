using System;

namespace OrvikEngine
{
    // Base of the wrappers of engine resources; asset_ptr holds the native resource, which the wrapper
    // does not own.
    public class Asset : Object
    {
        internal IntPtr asset_ptr;
    }
}

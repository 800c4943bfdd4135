using System.Runtime.CompilerServices;

namespace OrvikEngine
{
    // The managed twin of a user-interface image.
    public class Image : UIElement
    {
        // Null when the image has no texture.
        public extern Texture2D image
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}

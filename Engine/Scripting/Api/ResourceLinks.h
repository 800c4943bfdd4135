#pragma once

#include <OgreResource.h>

#include <cstdint>

// What a script wrapper keeps of an OGRE resource it does not own (a material, a GPU program, a compositor, a
// texture): a link number in its IntPtr field, never the resource's address. The resource may be removed and freed
// while a script still holds the wrapper (in a static, a field), and a freed address may be given to another
// resource; a link reads null once its resource is freed and never leads to another resource.
//
// Reading a link costs a compare and a weak reference's check; making one costs a hash lookup by address. The table
// keeps one entry per resource that a wrapper was made for, and reuses the entries of freed resources (under a new
// generation, so an old link stays dead). Main thread only, like every script call.
class ResourceLinks
{
public:
    // The resource's link; 0 for null.
    static intptr_t linkOf(const Ogre::ResourcePtr& resource);
    // The resource of the link; null for 0 and once the resource is freed.
    static Ogre::Resource* resourceOf(intptr_t link);
    // The resource of the link as a shared handle (for a holder that must share its ownership); empty as above.
    static Ogre::ResourcePtr handleOf(intptr_t link);
};

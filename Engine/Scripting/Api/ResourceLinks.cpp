#include "Engine/Scripting/Api/ResourceLinks.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace
{
struct Entry
{
    std::weak_ptr<Ogre::Resource> weak;
    Ogre::Resource* resource = nullptr; // read only while `weak` has not expired
    uint32_t generation = 1;
};

struct Table
{
    std::vector<Entry> entries;
    std::vector<uint32_t> freeEntries;
    std::unordered_map<const Ogre::Resource*, uint32_t> byAddress;
    // The entry of the resource linked last: a script that wraps one material in a loop (a sub-entity's material
    // every frame) skips the lookup.
    uint32_t last = 0;
    bool hasLast = false;
    // The table is swept for freed resources when it has grown to twice its size after the last sweep, so the sweeps
    // cost O(1) a link made.
    size_t sweepAt = 64;
};

Table& table()
{
    // Never destroyed: wrappers may be read by managed code until the process ends.
    static Table* const instance = new Table;
    return *instance;
}

// A link is the entry's index + 1 in the low 32 bits and the entry's generation above.
intptr_t makeLink(uint32_t index, uint32_t generation)
{
    return intptr_t((uint64_t(generation) << 32) | uint64_t(index + 1));
}

void sweep(Table& t)
{
    for (uint32_t i = 0; i < t.entries.size(); ++i)
    {
        Entry& entry = t.entries[i];
        if (entry.resource && entry.weak.expired())
        {
            auto found = t.byAddress.find(entry.resource);
            if (found != t.byAddress.end() && found->second == i)
                t.byAddress.erase(found);
            entry.resource = nullptr;
            entry.weak.reset();
            ++entry.generation;
            t.freeEntries.push_back(i);
        }
    }
    t.sweepAt = std::max<size_t>(64, 2 * (t.entries.size() - t.freeEntries.size()));
}
}

intptr_t ResourceLinks::linkOf(const Ogre::ResourcePtr& resource)
{
    if (!resource)
        return 0;
    Table& t = table();
    if (t.hasLast)
    {
        const Entry& entry = t.entries[t.last];
        if (entry.resource == resource.get() && !entry.weak.expired())
            return makeLink(t.last, entry.generation);
    }
    auto found = t.byAddress.find(resource.get());
    if (found != t.byAddress.end())
    {
        Entry& entry = t.entries[found->second];
        // The same address and a live entry is the same resource: two live resources never share an address.
        if (!entry.weak.expired())
        {
            t.last = found->second;
            t.hasLast = true;
            return makeLink(found->second, entry.generation);
        }
        // A freed resource's address, given to this one: the old entry dies with its links.
        entry.resource = nullptr;
        entry.weak.reset();
        ++entry.generation;
        t.freeEntries.push_back(found->second);
        t.byAddress.erase(found);
    }
    if (t.freeEntries.empty() && t.entries.size() >= t.sweepAt)
        sweep(t);
    uint32_t index;
    if (!t.freeEntries.empty())
    {
        index = t.freeEntries.back();
        t.freeEntries.pop_back();
    }
    else
    {
        index = uint32_t(t.entries.size());
        t.entries.emplace_back();
    }
    Entry& entry = t.entries[index];
    entry.weak = resource;
    entry.resource = resource.get();
    t.byAddress[resource.get()] = index;
    t.last = index;
    t.hasLast = true;
    return makeLink(index, entry.generation);
}

namespace
{
const Entry* liveEntry(intptr_t link)
{
    if (link == 0)
        return nullptr;
    const uint64_t bits = uint64_t(link);
    const uint32_t index = uint32_t(bits & 0xffffffffu) - 1;
    const uint32_t generation = uint32_t(bits >> 32);
    const Table& t = table();
    if (index >= t.entries.size())
        return nullptr;
    const Entry& entry = t.entries[index];
    return entry.generation == generation && !entry.weak.expired() ? &entry : nullptr;
}
}

Ogre::Resource* ResourceLinks::resourceOf(intptr_t link)
{
    const Entry* entry = liveEntry(link);
    return entry ? entry->resource : nullptr;
}

Ogre::ResourcePtr ResourceLinks::handleOf(intptr_t link)
{
    const Entry* entry = liveEntry(link);
    return entry ? Ogre::ResourcePtr(entry->weak.lock()) : Ogre::ResourcePtr();
}

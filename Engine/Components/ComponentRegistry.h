#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>
#include <vector>

// The components a manager keeps, in the order they registered. Adding and removing cost the same however
// many there are, so building or destroying a scene of n components stays linear in n.
template <class T>
class ComponentRegistry
{
public:
    // Registering twice keeps one entry.
    void add(T* item)
    {
        if (positions.count(item))
            return;
        positions.emplace(item, order.insert(order.end(), item));
    }

    void remove(T* item)
    {
        const auto found = positions.find(item);
        if (found == positions.end())
            return;
        order.erase(found->second);
        positions.erase(found);
    }

    void clear()
    {
        order.clear();
        positions.clear();
    }

    bool contains(T* item) const { return positions.count(item) != 0; }
    bool empty() const { return order.empty(); }
    std::size_t size() const { return order.size(); }
    typename std::list<T*>::const_iterator begin() const { return order.begin(); }
    typename std::list<T*>::const_iterator end() const { return order.end(); }
    std::vector<T*> items() const { return std::vector<T*>(order.begin(), order.end()); }

private:
    std::list<T*> order;
    std::unordered_map<T*, typename std::list<T*>::iterator> positions;
};

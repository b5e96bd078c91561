#pragma once
// The world's lists of live mesh renderers, mesh groups, world labels and world bars, kept by
// their enabled and disabled steps so a frame never has to search the scene tree. A world
// service: world.Service<RenderScene>().

#include <cstdint>
#include <vector>

#include "platform/Handle.h"

namespace lootvale::platform {
class World;
class MeshGroup;
class MeshRenderer;
class WorldLabel;
class WorldBar;
}  // namespace lootvale::platform

namespace lootvale::platform::render {

// Live components of one type in slots; holes left by removals are reused, so pooled objects
// do not grow the list. Order: slot order, stable while nothing is added or removed.
template <class T>
class LiveList {
public:
    void Add(T& item, int32_t& slot) {
        if (slot >= 0) return;
        if (!_free.empty()) {
            slot = static_cast<int32_t>(_free.back());
            _free.pop_back();
            _items[static_cast<size_t>(slot)] = Ref<T>(&item);
        } else {
            slot = static_cast<int32_t>(_items.size());
            _items.emplace_back(&item);
        }
        ++_count;
    }
    void Remove(T& item, int32_t& slot) {
        if (slot < 0) return;
        auto index = static_cast<size_t>(slot);
        slot = -1;
        if (index >= _items.size() || !(_items[index] == &item)) return;
        _items[index].Reset();
        _free.push_back(static_cast<uint32_t>(index));
        --_count;
    }
    template <class Visit>
    void ForEach(Visit&& visit) {
        for (auto& ref : _items)
            if (T* t = ref.Get()) visit(*t);
    }
    size_t Count() const { return _count; }

private:
    std::vector<Ref<T>> _items;
    std::vector<uint32_t> _free;
    size_t _count = 0;
};

class RenderScene {
public:
    explicit RenderScene(World&) {}
    void Add(MeshRenderer& r);
    void Remove(MeshRenderer& r);
    void Add(MeshGroup& g);
    void Remove(MeshGroup& g);
    void Add(WorldLabel& l);
    void Remove(WorldLabel& l);
    void Add(WorldBar& b);
    void Remove(WorldBar& b);

    LiveList<MeshRenderer>& Meshes() { return _meshes; }
    LiveList<MeshGroup>& Groups() { return _groups; }
    LiveList<WorldLabel>& Labels() { return _labels; }
    LiveList<WorldBar>& Bars() { return _bars; }

private:
    LiveList<MeshRenderer> _meshes;
    LiveList<MeshGroup> _groups;
    LiveList<WorldLabel> _labels;
    LiveList<WorldBar> _bars;
};

}  // namespace lootvale::platform::render

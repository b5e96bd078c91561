#pragma once
// A list whose count can be watched. Changes are not reported as they happen but at most once
// per frame, with the latest count, and not at all when the count ends up where it was last
// reported (an add and a remove in the same frame say nothing). Someone has to poll: the owner
// calls Poll() once per frame, or PollEachFrame(world) lets an end-of-frame world system do it
// for as long as the list lives.

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/World.h"

namespace lootvale::platform {

namespace detail {
struct CountStream {
    int count = 0;
    int reported = 0;
    Event<int> changed;
    void Poll() {
        if (count == reported) return;
        reported = count;
        changed.Invoke(count);
    }
};

// Polls the lists handed to it at the end of every frame; forgets those that are gone.
class ReactiveListPump {
public:
    explicit ReactiveListPump(World& world) {
        world.AddSystem(FramePhase::EndOfFrame, [this](World&) { Run(); });
    }
    void Add(const std::shared_ptr<CountStream>& stream) {
        for (auto& s : _streams)
            if (s.lock() == stream) return;
        _streams.push_back(stream);
    }

private:
    void Run() {
        // By index: a handler may create lists that ask to be polled.
        for (size_t i = 0; i < _streams.size(); ++i)
            if (auto s = _streams[i].lock()) s->Poll();
        std::erase_if(_streams, [](const std::weak_ptr<CountStream>& s) { return s.expired(); });
    }
    std::vector<std::weak_ptr<CountStream>> _streams;
};
}  // namespace detail

template <class T>
class ReactiveList {
public:
    using Handler = std::function<void(int count)>;

    ReactiveList() = default;
    ReactiveList(const ReactiveList&) = delete;
    ReactiveList& operator=(const ReactiveList&) = delete;

    void Add(T value) {
        _items.push_back(std::move(value));
        Changed();
    }
    // Removes the first element equal to `value`; false when there is none.
    bool Remove(const T& value) {
        auto it = std::find(_items.begin(), _items.end(), value);
        if (it == _items.end()) return false;
        _items.erase(it);
        Changed();
        return true;
    }
    // Throws std::out_of_range for an index past the end.
    void RemoveAt(size_t index) {
        Check(index);
        _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(index));
        Changed();
    }
    void Clear() {
        _items.clear();
        Changed();
    }

    int Count() const { return static_cast<int>(_items.size()); }
    bool Empty() const { return _items.empty(); }
    // Checked: throws std::out_of_range for an index past the end.
    T& operator[](size_t index) {
        Check(index);
        return _items[index];
    }
    const T& operator[](size_t index) const {
        Check(index);
        return _items[index];
    }
    auto begin() { return _items.begin(); }
    auto end() { return _items.end(); }
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.end(); }
    const std::vector<T>& Items() const { return _items; }

    // Count reports go to `handler` for as long as `owner` lives (null: as long as the list).
    void OnCountChanged(const Trackable* owner, Handler handler) { _stream->changed.Add(std::move(handler), owner); }
    [[nodiscard]] Connection ConnectCountChanged(Handler handler) { return _stream->changed.Connect(std::move(handler)); }

    // Reports the count if it differs from the last one reported. Call once per frame.
    void Poll() { _stream->Poll(); }
    // Lets `world` poll this list at the end of every frame while the list lives.
    void PollEachFrame(World& world) { world.Service<detail::ReactiveListPump>().Add(_stream); }
    int LastReportedCount() const { return _stream->reported; }

private:
    void Changed() { _stream->count = Count(); }
    void Check(size_t index) const {
        if (index >= _items.size())
            throw std::out_of_range("ReactiveList index " + std::to_string(index) + " past count " +
                                    std::to_string(_items.size()));
    }

    std::vector<T> _items;
    std::shared_ptr<detail::CountStream> _stream = std::make_shared<detail::CountStream>();
};

}  // namespace lootvale::platform

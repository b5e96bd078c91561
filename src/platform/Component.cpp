/*
 * Gives components their storage and handles their switching on and off, resting, routines and
 * delayed calls. Storage comes from one slab allocator shared by all component types. State
 * changes are recorded in the component's own flags first, and the World is then told so that its
 * lists follow. Routines and delayed calls are kept by the World, with the component passed along
 * as their owner.
 */
#include "platform/Component.h"

#include "platform/Reflection.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::platform {

namespace {

// Fixed-size blocks in 16-byte size classes, carved from 64 KiB chunks, recycled through free
// lists. The engine runs on one thread; chunks live until exit.
class SlabAllocator {
public:
    static constexpr std::size_t kGranule = 16;
    static constexpr std::size_t kMaxSize = 2048;
    static constexpr std::size_t kChunk = 64 * 1024;

    void* Allocate(std::size_t size) {
        if (size > kMaxSize) return ::operator new(size);
        // Rounds up to whole granules: 40 bytes gives class 3, so a 48-byte block.
        std::size_t cls = (size + kGranule - 1) / kGranule;
        Class& c = _classes[cls];
        if (c.free) {
            void* p = c.free;
            // A free block stores the pointer to the next free one in its own first bytes.
            c.free = *static_cast<void**>(p);
            return p;
        }
        std::size_t block = cls * kGranule;
        // What is left of the old chunk is abandoned: 48-byte blocks fit 1365 times in 65536
        // bytes, leaving 16 unused.
        if (!c.cursor || c.cursor + block > c.end) {
            auto* chunk = static_cast<char*>(::operator new(kChunk));
            c.cursor = chunk;
            c.end = chunk + kChunk;
        }
        void* p = c.cursor;
        c.cursor += block;
        return p;
    }
    // The size must be the one given to Allocate, since it alone selects the free list or the
    // global heap.
    void Free(void* p, std::size_t size) {
        if (!p) return;
        if (size > kMaxSize) {
            ::operator delete(p);
            return;
        }
        Class& c = _classes[(size + kGranule - 1) / kGranule];
        *static_cast<void**>(p) = c.free;
        c.free = p;
    }

private:
    struct Class {
        void* free = nullptr;
        char* cursor = nullptr;
        char* end = nullptr;
    };
    // One extra entry because 2048 bytes maps to index 128; index 0 would only serve size zero.
    Class _classes[kMaxSize / kGranule + 1];
};

SlabAllocator& Slabs() {
    static SlabAllocator* slabs = new SlabAllocator();  // never destroyed: components may outlive statics
    return *slabs;
}

}  // namespace

void* Component::operator new(std::size_t size) { return Slabs().Allocate(size); }
// The virtual destructor makes the size that of the most derived type, even when deleting through
// a base pointer.
void Component::operator delete(void* p, std::size_t size) { Slabs().Free(p, size); }

Component::~Component() {
    // UINT32_MAX means no type list holds this component, so there is no entry to remove.
    if (_bucketSlot != UINT32_MAX) _world->UnindexComponent(*this);
}

Transform& Component::GetTransform() const { return _object->GetTransform(); }
const std::string& Component::TypeName() const { return _type->name; }

// The base steps mark the type as having none, so the engine stops calling them.
void Component::OnUpdate() { _noUpdate = true; }
void Component::OnAfterUpdate() { _noAfterUpdate = true; }
void Component::OnTriggerEnter(Collider&) { _noTriggerEnter = true; }
void Component::OnTriggerExit(Collider&) { _noTriggerExit = true; }

void Component::RestUpdates() {
    if (_resting) return;
    _resting = true;
    GetWorld().UnlistUpdate(*this);
}

void Component::WakeUpdates() {
    if (!_resting) return;
    _resting = false;
    // When not live, only the flag is cleared.
    if (_live) GetWorld().ListUpdate(*this);
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled || _destroyed) return;
    _enabled = enabled;
    World& world = GetWorld();
    // Before creation or under an inactive object, only the wish is stored.
    if (!_created || !_object->ActiveInHierarchy()) return;
    World::EngineCall guard(world);
    // Testing _live keeps a component from being announced twice for the same state.
    if (enabled && !_live)
        world.ComponentBecameLive(*this);
    else if (!enabled && _live)
        world.ComponentStoppedLive(*this);
}

bool Component::IsActiveAndEnabled() const { return _enabled && _object && _object->ActiveInHierarchy() && !_destroyed; }

RoutineHandle Component::StartRoutine(Routine routine) {
    // An inactive object cannot run routines; the routine is dropped unrun.
    if (!_object->ActiveInHierarchy() || _destroyed) return {};
    return GetWorld().StartRoutine(*this, std::move(routine));
}
void Component::StopRoutine(RoutineHandle handle) { GetWorld().StopRoutine(handle); }
void Component::StopAllRoutines() { GetWorld().StopRoutinesOf(*this); }
bool Component::IsRunning(RoutineHandle handle) const { return GetWorld().IsRunning(handle); }

void Component::Invoke(std::string_view name, float delay) { GetWorld().Invoke(*this, name, delay); }
void Component::CancelInvoke(std::string_view name) { GetWorld().CancelInvoke(*this, name); }
void Component::CancelInvoke() { GetWorld().CancelInvoke(*this, std::nullopt); }
bool Component::IsInvoking(std::string_view name) const { return GetWorld().IsInvoking(*this, name); }

}  // namespace lootvale::platform

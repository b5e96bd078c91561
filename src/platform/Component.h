#pragma once
// Base of every component. The engine calls the steps below; a component overrides those it needs.
// Lifecycle (see docs/architecture.md): OnCreate once, OnEnable/OnDisable whenever the component
// becomes (in)active and enabled, OnFirstFrame before the first OnUpdate, OnUpdate and
// OnAfterUpdate every frame, OnDestroy once, OnQuit at a normal quit.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Handle.h"
#include "platform/Routine.h"

namespace lootvale::platform {

class SceneObject;
class Transform;
class World;
class Collider;
struct TypeInfo;

class Component : public Trackable {
public:
    Component() = default;
    ~Component() override;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Components come from size-class slabs, so those of one type made together sit together in
    // memory and the per-frame loop walks them like an array.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    SceneObject& Object() const { return *_object; }
    Transform& GetTransform() const;
    // Kept in the component itself: asked for in most per-frame steps, and the object's own
    // record is seldom in the cache then.
    World& GetWorld() const { return *_world; }
    const TypeInfo& Type() const { return *_type; }
    const std::string& TypeName() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    // Destroy was called on it (or its object); it goes away at the end of the frame.
    bool Destroyed() const { return _destroyed; }

    // Companions on the same object (first that is, or implements, T), or empty.
    template <class T> Ref<T> GetComponent() const;
    template <class T> Ref<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<Ref<T>> GetComponents() const;

    // Starts a routine owned by this component: it runs at once up to its first wait.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    bool IsRunning(RoutineHandle handle) const;

    // Calls the registered method `name` of this component after `delay` seconds of game time.
    void Invoke(std::string_view name, float delay);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    // Engine steps, public so the engine and test fixtures can drive them.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnFirstFrame() {}
    virtual void OnUpdate();
    virtual void OnAfterUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnQuit() {}
    // A trigger volume and another collider began or stopped touching (one side is ours).
    virtual void OnTriggerEnter(Collider& other);
    virtual void OnTriggerExit(Collider& other);
    // False once the base step ran: the type has none, and contacts skip it.
    bool HasTriggerEnter() const { return !_noTriggerEnter; }
    bool HasTriggerExit() const { return !_noTriggerExit; }
    // The pointer went down over our object's collider, and later up again.
    virtual void OnPointerPress() {}
    virtual void OnPointerRelease() {}

protected:
    // For a component with nothing to do each frame for a while (an effect at rest): it leaves the
    // per-frame list until WakeUpdates, and stays out of it across being switched off and on.
    // Woken during a frame's steps, it takes its next step in the next frame.
    void RestUpdates();
    void WakeUpdates();

private:
    friend class World;
    friend class SceneObject;
    friend class Content;

    SceneObject* _object = nullptr;
    World* _world = nullptr;  // the object's, which never changes
    const TypeInfo* _type = nullptr;
    bool _enabled = true;
    bool _created = false;
    bool _live = false;        // OnEnable ran and OnDisable has not
    bool _started = false;
    bool _queuedStart = false;  // waiting in the world's first-frame queue
    bool _destroyed = false;
    bool _noUpdate = false;    // the base OnUpdate ran: the type has no per-frame step
    bool _noAfterUpdate = false;
    bool _noTriggerEnter = false;  // the base OnTriggerEnter ran
    bool _noTriggerExit = false;
    bool _resting = false;  // out of the per-frame list by its own choice
    int32_t _updateSlot = -1;
    int32_t _afterUpdateSlot = -1;
    // Where the world's list for its type keeps it, while it is on an object. In what would be
    // padding: the record stays one cache line.
    uint32_t _bucketSlot = UINT32_MAX;
};

}  // namespace lootvale::platform

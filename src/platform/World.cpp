#include "platform/World.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <unistd.h>

#include "platform/Content.h"
#include "platform/FileWriter.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Reflection.h"
#include "platform/Settings.h"

namespace lootvale::platform {

namespace {
// The world that Current() gives. Making, stepping or destroying a world sets it, and the
// destructor puts back the one that was current before.
World* g_current = nullptr;
// Slack for sums of frame times: a clock at 0.9999995 counts as having reached 1.0.
constexpr double kTimeEpsilon = 1e-6;
// How many components ahead the frame's step loops start loading: far enough to hide a miss
// behind the calls before it, near enough to still be in the cache when its turn comes.
constexpr size_t kFetchAhead = 4;

std::filesystem::path MakeScratchDir() {
    // The process id keeps processes apart and the counter keeps worlds within one process apart,
    // so two scratch worlds do not share files.
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("lootvale-world-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    return dir;
}

// Room in the per-frame lists for twice what is live, made when objects are created: pooled
// objects switched on later, and the start queue they join, then find the room already there.
void ReserveFrameLists(std::vector<Component*>& update, std::vector<Component*>& afterUpdate,
                       std::vector<Component*>& startQueue, std::vector<Component*>& starting) {
    // With 100 components in the longer list this asks for 264 places in each of the four lists.
    const size_t want = 2 * std::max(update.size(), afterUpdate.size()) + 64;
    for (auto* list : {&update, &afterUpdate, &startQueue, &starting})
        if (list->capacity() < want) list->reserve(want);
}
}  // namespace

// Held by value, with a copy of what the routine waits for: a frame looks at every routine, and
// one still waiting out its seconds is answered from here without touching its coroutine frame.
struct World::RoutineSlot {
    uint64_t id = 0;
    Routine::Handle handle;
    Component* owner = nullptr;
    // The owner pointer may outlive its component, so this handle is checked before the routine
    // goes on.
    HandleId ownerId;
    // Set while the coroutine is executing. Its frame must not be destroyed then, so stopping it
    // just sets `stopped` and ResumeRoutine cleans up once control is back.
    bool running = false;
    bool stopped = false;
    detail::WaitKind wait = detail::WaitKind::None;
    double until = 0;
    // The frame in which the wait began; the wait is first looked at in a later frame.
    uint64_t postedFrame = 0;
};

struct World::DelayedCall {
    double due;
    // Breaks ties between calls due at the same time, so they run in the order they were posted.
    uint64_t seq;
    Component* target;
    HandleId targetId;
    // Kept beside the method pointer because CancelInvoke and IsInvoking match by name.
    std::string name;
    const std::function<void(Component&)>* method;
    uint64_t postedFrame;
};

// Becomes the current world at once. Without a data directory it makes a scratch one, which the
// destructor removes again; without a content directory _content stays null, and the code below
// has to allow for that.
World::World(WorldOptions options) : _options(std::move(options)) {
    _previousCurrent = g_current;
    g_current = this;
    bool scratch = _options.dataDir.empty();
    if (scratch) _options.dataDir = MakeScratchDir();
    _files = std::make_unique<Files>(_options.dataDir);
    _settings = std::make_unique<Settings>(_options.dataDir / "settings.db");
    // Opened with the world, not at the first haptic tap: creating the file writes to the disk,
    // which a frame must never wait for.
    _preferences = std::make_unique<Settings>(_options.dataDir / "preferences.db");
    if (!_options.contentDir.empty()) _content = std::make_unique<Content>(_options.contentDir);
    // A seed of 0 means not given and leaves the random generator as it is.
    if (_options.seed != 0) Random::Seed(_options.seed);
    _clock.wallClockStart = _options.wallClockStart != 0
                                ? _options.wallClockStart
                                : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    _activeScene = std::make_unique<Scene>();
    _activeScene->_name = "Untitled";
    _keptScene = std::make_unique<Scene>();
    _keptScene->_name = "KeptAcrossLoads";
    _scratchDir = scratch;
    ReserveFrameLists(_update, _afterUpdate, _startQueue, _starting);
    _delayed.reserve(64);  // a delay per dying enemy of a crowd, without growing mid-fight
}

// The counter is shared by the process, not kept per world. Relaxed order is enough, since the
// numbers need to be distinct and order no other memory.
size_t World::NextServiceIndex() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

World::~World() {
    // The objects' closing steps may ask for Current(), and must get the world they live in.
    g_current = this;
    UnloadScene(*_activeScene);
    UnloadScene(*_keptScene);
    // Services go after the objects that talk to them, newest first; one going finds the older
    // ones still there and no longer finds itself or the newer.
    while (!_services.empty()) {
        _serviceByIndex[_services.back().index] = nullptr;
        _services.pop_back();
    }
    _systems.clear();
    // Routines whose owners were destroyed above already have empty handles; coroutine frames
    // still left are freed here.
    for (auto& slot : _routines)
        if (slot.handle) slot.handle.destroy();
    _routines.clear();
    _settings.reset();
    _preferences.reset();
    // Pending writes are finished before the scratch directory is removed, or a late one could
    // meet a missing folder.
    _files->Writer().Flush();
    if (_scratchDir) {
        std::error_code ec;
        std::filesystem::remove_all(_options.dataDir, ec);
    }
    g_current = _previousCurrent;
}

World& World::Current() {
    if (!g_current) throw std::logic_error("no current world");
    return *g_current;
}
World* World::CurrentOrNull() { return g_current; }
void World::MakeCurrent() { g_current = this; }

Content& World::RequireContent() {
    if (!_content) throw ContentError("no content directory was given");
    return *_content;
}

void World::AddSystem(FramePhase phase, std::function<void(World&)> step) { _systems.emplace_back(phase, std::move(step)); }

// Steps of one phase run in the order they were added.
void World::RunSystems(FramePhase phase) {
    for (size_t i = 0; i < _systems.size(); ++i)
        if (_systems[i].first == phase) _systems[i].second(*this);
}

// ---------------------------------------------------------------- frame

void World::Step(int frames, float deltaSeconds) {
    for (int i = 0; i < frames && !_quit; ++i) Step(deltaSeconds);
}

void World::Step(float deltaSeconds) {
    if (_quit) return;
    g_current = this;
    _inFrame = true;
    _clock.frameCount++;
    _clock.unscaledDeltaTime = deltaSeconds;
    // At time scale 0.5 a step of 0.02 seconds moves `time` by 0.01 and `unscaledTime` by 0.02; at
    // 0 the scaled clock stands still while frames go on.
    _clock.deltaTime = deltaSeconds * _clock.timeScale;
    _clock.unscaledTime += deltaSeconds;
    _clock.time += _clock.deltaTime;

    _input.BeginFrame();
    RunSystems(FramePhase::Input);
    RunSystems(FramePhase::Physics);

    // First-frame steps, until none are left: a component enabled by another's first-frame step
    // starts this frame too, so every component in the update list below has started.
    while (!_startQueue.empty()) {
        // The swap leaves _startQueue free to take new entries while this batch runs, and hands
        // the two buffers back and forth instead of allocating.
        _starting.swap(_startQueue);
        for (Component* c : _starting) {
            // Cleared even if the component is no longer live, so that enabling it later can queue
            // it again. Null entries are components destroyed during this batch.
            if (c) c->_queuedStart = false;
            if (c && c->_live && !c->_started) {
                c->_started = true;
                c->OnFirstFrame();
            }
        }
        _starting.clear();
    }

    // The count is taken once: a component listed during these updates gets its first OnUpdate
    // next frame.
    const size_t updates = _update.size();
    for (size_t i = 0; i < updates; ++i) {
        // Components live wherever their objects were allocated; fetch ahead of the calls.
        if (i + kFetchAhead < updates) __builtin_prefetch(_update[i + kFetchAhead]);
        Component* c = _update[i];
        if (!c) continue;
        c->OnUpdate();
        // A component with _noUpdate set after its call gives up its place. Only the slot is
        // emptied here, as moving the others would upset the loop.
        if (c->_noUpdate && c->_updateSlot >= 0) {
            _update[c->_updateSlot] = nullptr;
            c->_updateSlot = -1;
            _listsDirty = true;
        }
    }

    // Both come after the updates and look at the clock as advanced above, so a wait that ends
    // within this step goes on in this same frame.
    RunRoutines();
    RunDelayedCalls();
    RunSystems(FramePhase::Animation);

    const size_t afters = _afterUpdate.size();
    for (size_t i = 0; i < afters; ++i) {
        if (i + kFetchAhead < afters) __builtin_prefetch(_afterUpdate[i + kFetchAhead]);
        Component* c = _afterUpdate[i];
        // Components made during this frame's steps have not had their first frame yet.
        if (!c || !c->_started) continue;
        c->OnAfterUpdate();
        if (c->_noAfterUpdate && c->_afterUpdateSlot >= 0) {
            _afterUpdate[c->_afterUpdateSlot] = nullptr;
            c->_afterUpdateSlot = -1;
            _listsDirty = true;
        }
    }
    RunSystems(FramePhase::Render);
    if (_listsDirty) CompactLists();

    _settings->EndFrame();
    _preferences->EndFrame();
    RunSystems(FramePhase::EndOfFrame);

    // Destruction last: anything processed earlier may still expect the object.
    FlushDestroyQueues();
    // The destruction just done can leave new holes behind.
    if (_listsDirty) CompactLists();
    // The switch waits for the destroy queues, so objects already doomed are gone before the old
    // scene is taken down.
    if (_pendingScene) SwitchScene();
    // Cleared before Quit, whose EngineCall can then flush what the OnQuit steps destroy.
    _inFrame = false;
    if (_quitRequested) Quit();
}

// Closes the holes in both lists, keeps the order and renumbers the slots: [A, null, C] becomes
// [A, C], and C's slot goes from 2 to 1. It must not run inside a loop over these lists, as items
// would move under the index.
void World::CompactLists() {
    auto compact = [](std::vector<Component*>& list, int32_t Component::*slot) {
        size_t w = 0;
        for (size_t r = 0; r < list.size(); ++r) {
            if (!list[r]) continue;
            list[w] = list[r];
            list[w]->*slot = static_cast<int32_t>(w);
            ++w;
        }
        list.resize(w);
    };
    compact(_update, &Component::_updateSlot);
    compact(_afterUpdate, &Component::_afterUpdateSlot);
    _listsDirty = false;
    _listHoles = 0;
}

// ---------------------------------------------------------------- lifecycle

void World::RunCreate(Component& c) {
    if (c._created || c._destroyed) return;
    // Marked before the call, so a step that leads back here does not create the component twice.
    c._created = true;
    c.OnCreate();
}

// Puts the component into the frame lists and then calls OnEnable. With that order an OnEnable
// that switches itself off finds the slots to take back. The first-frame step is queued until it
// has run once, and _queuedStart stops a quick off and on from queueing it twice.
void World::ComponentBecameLive(Component& c) {
    if (c._live || c._destroyed) return;
    c._live = true;
    if (!c._started && !c._queuedStart) {
        c._queuedStart = true;
        _startQueue.push_back(&c);
    }
    ListUpdate(c);
    if (!c._noAfterUpdate && c._afterUpdateSlot < 0) {
        c._afterUpdateSlot = static_cast<int32_t>(_afterUpdate.size());
        _afterUpdate.push_back(&c);
    }
    c.OnEnable();
}

// The mirror of ComponentBecameLive. _live falls before OnDisable, so a nested call returns at
// once. An entry in the start queue stays there, and Step passes over it for as long as the
// component is not live.
void World::ComponentStoppedLive(Component& c) {
    if (!c._live) return;
    c._live = false;
    UnlistUpdate(c);
    if (c._afterUpdateSlot >= 0) {
        _afterUpdate[c._afterUpdateSlot] = nullptr;
        c._afterUpdateSlot = -1;
        _listsDirty = true;
        ++_listHoles;
    }
    c.OnDisable();
    // Outside a frame (a scene taken down, the world closing), once holes are half the lists:
    // compacting at every one would cost the square of the components.
    if (!_inFrame && _listHoles * 2 > _update.size() + _afterUpdate.size()) CompactLists();
}

// A component with no update or one marked _resting stays out of the list; a slot of 0 or more
// means it is already in.
void World::ListUpdate(Component& c) {
    if (c._noUpdate || c._resting || c._updateSlot >= 0) return;
    c._updateSlot = static_cast<int32_t>(_update.size());
    _update.push_back(&c);
}

void World::UnlistUpdate(Component& c) {
    if (c._updateSlot < 0) return;
    _update[c._updateSlot] = nullptr;
    c._updateSlot = -1;
    _listsDirty = true;
    ++_listHoles;
}

// Recomputes whether an object is active and carries a change down the tree. If the result is the
// same as before, the children need no visit, because their parent's state did not change.
void World::RefreshActive(SceneObject& o, bool parentActive) {
    bool now = parentActive && o._activeSelf;
    if (now == o._activeInHierarchy) return;
    EngineCall guard(*this);
    // Set before the steps run, so they see the new state, and the loops below can notice when a
    // step switches the object off again.
    o._activeInHierarchy = now;
    if (now) {
        // While a tree or scene is being built just the flags change; ActivateTree runs the steps
        // afterwards.
        if (_loading == 0) {
            // By index with a fresh size check, since a creation step may add components to this
            // object.
            for (size_t i = 0; i < o._components.size() && o._activeInHierarchy; ++i) {
                Component& c = *o._components[i];
                RunCreate(c);
                if (c._enabled && o._activeInHierarchy) ComponentBecameLive(c);
            }
        }
    } else {
        for (size_t i = 0; i < o._components.size(); ++i) {
            Component& c = *o._components[i];
            // Routines end when their object goes inactive and do not resume when it returns.
            // Delayed calls stay posted; destruction is what cancels those.
            StopRoutinesOf(c);
            if (c._live) ComponentStoppedLive(c);
        }
    }
    // The steps above may add, move or remove children: walk a snapshot (on a shared stack, so
    // reactivating a pooled object allocates nothing).
    const size_t first = PushChildHandles(o);
    // Nested calls push above `end` and shrink back to their own start, so the range from first to
    // end stays whole. Entries are reached by index because the stack may move as it grows.
    const size_t end = _childStack.size();
    for (size_t i = first; i < end; ++i)
        if (SceneObject* c = _childStack[i].Get(); c && c->_parent == &o) RefreshActive(*c, o._activeInHierarchy);
    _childStack.resize(first);
}

// Returns where this object's children begin on the shared stack. The caller has to resize the
// stack back to that place when done.
size_t World::PushChildHandles(const SceneObject& o) {
    const size_t first = _childStack.size();
    for (auto& c : o._children) _childStack.emplace_back(c.get());
    return first;
}

// Runs creation and enabling for a tree whose flags are already set, parents before children. A
// disabled component on an active object gets its OnCreate here but not OnEnable.
void World::ActivateTree(SceneObject& root) {
    if (!root._activeInHierarchy) return;
    EngineCall guard(*this);
    for (size_t i = 0; i < root._components.size() && root._activeInHierarchy; ++i) {
        Component& c = *root._components[i];
        RunCreate(c);
        if (c._enabled && root._activeInHierarchy) ComponentBecameLive(c);
    }
    // A child kept across loads during these steps leaves our list but is still part of this tree.
    const size_t first = PushChildHandles(root);
    const size_t end = _childStack.size();
    for (size_t i = first; i < end; ++i)
        if (SceneObject* c = _childStack[i].Get()) ActivateTree(*c);
    _childStack.resize(first);
}

// Counts nested engine steps. While the count is above zero a Destroy just queues, so code still
// working on an object does not lose it.
World::EngineCall::EngineCall(World& w) : world(w) { ++world._engineDepth; }

World::EngineCall::~EngineCall() {
    // The outermost call flushes, but not during a frame, where Step does so at the end.
    if (--world._engineDepth == 0 && !world._inFrame) world.FlushDestroyQueues();
}

void World::FlushDestroyQueues() {
    // Destruction steps may destroy more, so this repeats until both queues are empty. Each queue
    // is moved out first, which lets new entries go into a fresh one, and the handles skip what
    // has meanwhile been destroyed.
    while (!_destroyQueue.empty() || !_destroyComponentQueue.empty()) {
        auto components = std::move(_destroyComponentQueue);
        _destroyComponentQueue.clear();
        for (auto& c : components)
            if (Component* p = c.Get()) DestroyComponentNow(*p);
        auto objects = std::move(_destroyQueue);
        _destroyQueue.clear();
        for (auto& o : objects)
            if (SceneObject* p = o.Get()) DestroyNow(*p);
    }
}

// ---------------------------------------------------------------- objects

SceneObject& World::CreateObject(std::string name, Transform* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& ref = *obj;
    // Without a parent the object becomes a root of the active scene.
    Attach(std::move(obj), parent ? &parent->Object() : nullptr, parent ? nullptr : _activeScene.get());
    RefreshActive(ref, parent ? parent->Object().ActiveInHierarchy() : true);
    ReserveFrameLists(_update, _afterUpdate, _startQueue, _starting);
    return ref;
}

// Takes the object out of its parent or scene and hands its ownership to the caller. Dropping the
// result destroys the object; null means it was in neither list. Active flags are left as they
// were.
std::unique_ptr<SceneObject> World::Detach(SceneObject& o) {
    auto take = [&](std::vector<std::unique_ptr<SceneObject>>& list) -> std::unique_ptr<SceneObject> {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->get() == &o) {
                auto out = std::move(*it);
                list.erase(it);
                return out;
            }
        }
        return nullptr;
    };
    std::unique_ptr<SceneObject> out;
    if (o._parent) {
        out = take(o._parent->_children);
        o._parent = nullptr;
        o._transform._parent = nullptr;
    } else if (o._scene) {
        out = take(o._scene->_roots);
        o._scene = nullptr;
    }
    return out;
}

// Takes ownership and keeps one rule: a child has a parent and a null _scene, a root has a scene
// and a null _parent. The transform's parent pointer is set along with the object's, as the two
// must agree.
void World::Attach(std::unique_ptr<SceneObject> o, SceneObject* parent, Scene* scene) {
    SceneObject& ref = *o;
    if (parent) {
        ref._parent = parent;
        ref._transform._parent = &parent->_transform;
        ref._scene = nullptr;
        parent->_children.push_back(std::move(o));
    } else {
        ref._parent = nullptr;
        ref._transform._parent = nullptr;
        ref._scene = scene ? scene : _activeScene.get();
        ref._scene->_roots.push_back(std::move(o));
    }
}

SceneObject* World::Instantiate(const Template& tmpl, Transform* parent) { return InstantiateImpl(tmpl, parent, nullptr); }

SceneObject* World::Instantiate(const Template& tmpl, glm::vec3 position, glm::quat rotation, Transform* parent) {
    std::pair<glm::vec3, glm::quat> placement{position, rotation};
    return InstantiateImpl(tmpl, parent, &placement);
}

SceneObject* World::InstantiateImpl(const Template& tmpl, Transform* parent, const std::pair<glm::vec3, glm::quat>* placement) {
    Content* content = _content.get();
    std::unique_ptr<Content> scratch;
    // A world without content can still copy a template, through a Content with an empty path that
    // lives for this call.
    if (!content) {
        scratch = std::make_unique<Content>(std::filesystem::path());
        content = scratch.get();
    }
    EngineCall guard(*this);
    SceneObject* root = nullptr;
    ++_loading;
    try {
        root = content->BuildCopy(*this, tmpl.Spec(), tmpl.File(), parent ? &parent->Object() : nullptr,
                                  _activeScene.get());
    } catch (const ContentError& e) {
        // The count must come down on this way out too, or objects created later would get no
        // creation steps.
        --_loading;
        Log::Error(std::string("Cannot create from template ") + tmpl.ResourcePath() + ": " + e.what());
        return nullptr;
    }
    if (root) {
        // Placement first, so the creation steps see where they are.
        if (placement) {
            root->GetTransform().SetPosition(placement->first);
            root->GetTransform().SetRotation(placement->second);
        }
        // Flags for the whole tree before any creation step, so those steps can find children.
        RefreshActive(*root, parent ? parent->Object().ActiveInHierarchy() : true);
    }
    // Lowered before the steps run: an object that a creation step makes goes through
    // RefreshActive, which leaves out its steps while _loading is above zero.
    --_loading;
    if (root) ActivateTree(*root);
    ReserveFrameLists(_update, _afterUpdate, _startQueue, _starting);
    return root;
}

void World::Destroy(SceneObject& object) {
    // Once pending, an object is not queued a second time. It stays usable until the queue is
    // flushed.
    if (object._pendingDestroy) return;
    object._pendingDestroy = true;
    _destroyQueue.push_back(Ref<SceneObject>(&object));
    // Between frames and outside any engine step, at once; otherwise when the step returns.
    if (!_inFrame && _engineDepth == 0) FlushDestroyQueues();
}

void World::Destroy(Component& component) {
    if (component._destroyed) return;
    _destroyComponentQueue.push_back(Ref<Component>(&component));
    if (!_inFrame && _engineDepth == 0) FlushDestroyQueues();
}

// Ends routines and delayed calls first, then disables, then destroys. OnDestroy runs just for
// components that had their OnCreate. The raw pointers in the start lists must be gone before the
// component is freed at the end.
void World::DestroyComponentNow(Component& c) {
    if (c._destroyed) return;
    StopRoutinesOf(c);
    CancelInvoke(c, std::nullopt);
    if (c._live) ComponentStoppedLive(c);
    c._destroyed = true;
    if (c._created) c.OnDestroy();
    std::erase(_startQueue, &c);
    // Nulled rather than erased, because Step may be looping over this list right now.
    std::replace(_starting.begin(), _starting.end(), &c, static_cast<Component*>(nullptr));
    auto& list = c._object->_components;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &c) {
            // This frees the component, so `c` must not be used after it.
            list.erase(it);
            break;
        }
    }
}

void World::DestroyNow(SceneObject& o) {
    o._pendingDestroy = true;
    // Children first, so a parent's destruction step still finds them gone, never half-gone.
    while (!o._children.empty()) DestroyNow(*o._children.back());
    // Two passes: the object's components are switched off before the first OnDestroy runs, so
    // none of those steps finds a sibling still enabled.
    for (auto& cp : o._components) {
        Component& c = *cp;
        if (c._destroyed) continue;
        StopRoutinesOf(c);
        CancelInvoke(c, std::nullopt);
        if (c._live) ComponentStoppedLive(c);
    }
    for (auto& cp : o._components) {
        Component& c = *cp;
        if (c._destroyed) continue;
        c._destroyed = true;
        if (c._created) c.OnDestroy();
        std::erase(_startQueue, &c);
        std::replace(_starting.begin(), _starting.end(), &c, static_cast<Component*>(nullptr));
    }
    // `owned` keeps the object alive after it has left the tree, until the late children below are
    // gone as well.
    auto owned = Detach(o);
    // A destruction step may have created children under us; they go too.
    while (!o._children.empty()) DestroyNow(*o._children.back());
    owned.reset();
}

// A child is first moved to the top, since scenes hold roots. The kept scene's list is left alone
// by a scene load, and an object already there is not moved again.
void World::KeepAcrossLoads(SceneObject& object) {
    SceneObject* root = &object;
    if (root->_parent) {
        root->GetTransform().SetParent(nullptr, true);
    }
    if (root->_scene == _keptScene.get()) return;
    auto owned = Detach(*root);
    if (owned) Attach(std::move(owned), nullptr, _keptScene.get());
}

namespace detail {
uint32_t NextFindKey() {
    static std::atomic<uint32_t> next{0};
    return next++;
}
}  // namespace detail

void World::IndexComponent(Component& c) {
    // One type, one TypeInfo: the registry keys them by the C++ type.
    const uint32_t b = c._type->index;
    if (b >= _buckets.size()) _buckets.resize(b + 1);
    c._bucketSlot = static_cast<uint32_t>(_buckets[b].members.size());
    _buckets[b].members.push_back(&c);
}

void World::UnindexComponent(Component& c) {
    auto& members = _buckets[c._type->index].members;
    Component* last = members.back();
    members[c._bucketSlot] = last;
    last->_bucketSlot = c._bucketSlot;
    members.pop_back();
    c._bucketSlot = UINT32_MAX;
}

uint64_t World::MarkHolders(uint32_t key, bool (*isA)(Component&)) const {
    const uint64_t mark = ++_findMarks;
    bool any = false;
    for (TypeBucket& bucket : _buckets) {
        if (bucket.members.empty()) continue;
        if (key >= bucket.isA.size()) bucket.isA.resize(key + 1, -1);
        // The answer depends only on the type, so any member gives it, but not one already
        // destroyed: its destructors may be running, and it would answer as one of its bases.
        if (bucket.isA[key] < 0) {
            for (Component* c : bucket.members)
                if (!c->_destroyed) {
                    bucket.isA[key] = isA(*c) ? 1 : 0;
                    break;
                }
            if (bucket.isA[key] < 0) continue;  // none is live: nothing to find here yet
        }
        if (!bucket.isA[key]) continue;
        for (Component* c : bucket.members) {
            if (c->_destroyed) continue;
            any = true;
            for (const SceneObject* o = c->_object; o && o->_findMark != mark; o = o->_parent)
                o->_findMark = mark;
        }
    }
    return any ? mark : 0;
}

// The active scene's roots come before the kept ones, so FindObject prefers a match in the active
// scene.
void World::ForEachRoot(const std::function<void(SceneObject&)>& visit) const {
    for (size_t i = 0; i < _activeScene->_roots.size(); ++i) visit(*_activeScene->_roots[i]);
    for (size_t i = 0; i < _keptScene->_roots.size(); ++i) visit(*_keptScene->_roots[i]);
}

SceneObject* World::FindObject(std::string_view path) const {
    // "Player/Hand/Sword" splits into the root name "Player" and the rest "Hand/Sword". If the
    // first root of that name lacks the rest, the next root with the same name is tried.
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    SceneObject* found = nullptr;
    ForEachRoot([&](SceneObject& root) {
        if (found || root.Name() != first || root.PendingDestroy()) return;
        Transform* t = rest.empty() ? &root.GetTransform() : root.GetTransform().Find(rest);
        if (t) found = &t->Object();
    });
    return found;
}

size_t World::LiveObjectCount() const {
    size_t n = 0;
    std::function<void(const SceneObject&)> count = [&](const SceneObject& o) {
        ++n;
        for (auto& c : o.Children()) count(*c);
    };
    ForEachRoot([&](SceneObject& r) { count(r); });
    return n;
}

// ---------------------------------------------------------------- scenes

bool World::LoadScene(std::string_view name) {
    if (!_content || _content->BuildIndexOf(name) < 0) {
        Log::Error("Scene \"" + std::string(name) + "\" is not in the build list");
        return false;
    }
    // Within a frame the switch waits for the end of Step, and a later request replaces an earlier
    // one. True therefore means accepted, not loaded; a failed load shows in the log and in
    // _contentFailed.
    _pendingScene = std::string(name);
    if (!_inFrame) SwitchScene();
    return true;
}

bool World::LoadScene(int buildIndex) {
    if (!_content || buildIndex < 0 || buildIndex >= static_cast<int>(_content->BuildList().size())) {
        Log::Error("No scene at build index " + std::to_string(buildIndex));
        return false;
    }
    return LoadScene(_content->BuildList()[buildIndex]);
}

// Works from the back and checks again after each root, so roots that a destruction step adds to
// this scene go too.
void World::UnloadScene(Scene& scene) {
    while (!scene._roots.empty()) DestroyNow(*scene._roots.back());
    // What the objects saved on the way out is on disk before the next scene reads it.
    if (_files) _files->Writer().Flush();
}

void World::SwitchScene() {
    std::string name = *_pendingScene;
    // Cleared before loading, so a scene asked for by the new scene's own creation steps is not
    // wiped out afterwards.
    _pendingScene.reset();
    try {
        LoadSceneNow(name);
    } catch (const ContentError& e) {
        Log::Error(e.what());
        _contentFailed = true;
    }
}

void World::LoadSceneNow(std::string_view name) {
    Content& content = RequireContent();
    auto file = content.ScenePath(name);
    Json spec = content.ReadJson(file);  // parse before anything is torn down
    UnloadScene(*_activeScene);
    _activeScene->_name = std::string(name);
    _activeScene->_buildIndex = content.BuildIndexOf(name);
    BuildScene(spec, content.DisplayName(file));
}

void World::LoadSceneFromJson(const std::string& json, const std::string& fileName, std::string sceneName) {
    Json spec;
    try {
        // The last two arguments turn on exceptions and allow comments in the text. A parse error
        // is thrown before the old scene is touched.
        spec = Json::parse(json, nullptr, true, true);
    } catch (const Json::exception& e) {  // parse_error, and out_of_range for a number like 1e999
        throw ContentError(fileName + ": " + e.what());
    }
    UnloadScene(*_activeScene);
    _activeScene->_name = std::move(sceneName);
    _activeScene->_buildIndex = _content ? _content->BuildIndexOf(_activeScene->_name) : -1;
    BuildScene(spec, fileName);
}

// Builds the objects, sets the flags of the whole scene, and then runs the creation steps. It
// expects the active scene to be empty already, and throws ContentError if the file has the wrong
// shape.
void World::BuildScene(const Json& spec, const std::string& file) {
    Content* content = _content.get();
    std::unique_ptr<Content> scratch;
    if (!content) {
        scratch = std::make_unique<Content>(std::filesystem::path());
        content = scratch.get();
    }
    if (!spec.is_object() || !spec.contains("objects") || !spec["objects"].is_array())
        throw ContentError(content->DisplayName(file) + ": a scene is an object with an \"objects\" array");
    std::vector<SceneObject*> roots;
    ++_loading;
    try {
        roots = content->BuildObjects(*this, spec["objects"], file, nullptr, _activeScene.get(), false);
    } catch (...) {
        // A half-built scene is taken down again before the error goes on to the caller.
        --_loading;
        UnloadScene(*_activeScene);
        throw;
    }
    // Holds back destruction until the roots have been activated, when no frame is running.
    EngineCall guard(*this);
    // In file order, kept objects of this file included. Every flag is set before any creation
    // step runs, so those steps find children and later roots.
    std::vector<Ref<SceneObject>> handles;
    // Handles, not pointers, because a creation step may get rid of a later root.
    for (SceneObject* r : roots) handles.push_back(Ref<SceneObject>(r));
    for (auto& h : handles)
        if (SceneObject* r = h.Get()) RefreshActive(*r, true);
    --_loading;
    for (auto& h : handles)
        if (SceneObject* r = h.Get()) ActivateTree(*r);
    ReserveFrameLists(_update, _afterUpdate, _startQueue, _starting);
}

void World::Quit() {
    if (_quit) return;
    // Set first, so OnQuit steps that ask to quit again return at once, and Step does nothing from
    // here on.
    _quit = true;
    EngineCall guard(*this);
    // Gathered before the first call, since OnQuit may change the tree. The objects are not
    // destroyed by quitting; that is left to the destructor.
    std::vector<Ref<Component>> all;
    std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
        for (auto& c : o._components)
            if (c->_created && !c->_destroyed) all.push_back(Ref<Component>(c.get()));
        for (auto& ch : o._children) collect(*ch);
    };
    ForEachRoot(collect);
    for (auto& c : all)
        if (Component* p = c.Get()) p->OnQuit();
    _settings->Flush();
    _preferences->Flush();
    _files->Writer().Flush();
}

// ---------------------------------------------------------------- routines

RoutineHandle World::StartRoutine(Component& owner, Routine routine) {
    // Takes the coroutine over from the Routine object, so the slot must destroy it from now on.
    // An empty routine gives an empty handle.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    RoutineSlot slot;
    slot.id = NextRoutineId();
    slot.handle = h;
    slot.owner = &owner;
    slot.ownerId = owner.Handle();
    RoutineHandle handle(slot.id);
    const uint32_t index = slot.ownerId.index;
    // One flag per handle index tells StopRoutinesOf whether the owner has started a routine.
    // Growing to at least double keeps a run of new owners from resizing it each time.
    if (_routineOwners.size() <= index)
        _routineOwners.resize(std::max<size_t>(index + 1, 2 * _routineOwners.size()), 0);
    _routineOwners[index] = 1;
    _routines.push_back(slot);
    // Runs the routine up to its first wait before StartRoutine returns.
    ResumeRoutine(_routines.size() - 1);
    return handle;
}

void World::ResumeRoutine(size_t index) {
    _routines[index].running = true;
    _routines[index].handle.resume();
    // The routine may have started others, which grows the list: reach the slot by index again.
    RoutineSlot* slot = &_routines[index];
    slot->running = false;
    // A routine that ended, or was stopped while it ran, is freed here. Its empty slot stays until
    // RunRoutines erases it, so the indices of the others hold.
    if (slot->handle.done() || slot->stopped) {
        slot->handle.destroy();
        slot->handle = {};
        return;
    }
    auto& promise = slot->handle.promise();
    // The new wait is copied out of the promise, so RunRoutines can judge it from the slot.
    slot->wait = promise.wait;
    slot->until = promise.until;
    slot->postedFrame = promise.postedFrame;
    // The routine asked to wait for another one. Taking the child out of the promise makes sure it
    // starts once; its id is then noted so that RunRoutines can tell when it has ended.
    if (promise.childToStart) {
        Routine child(std::exchange(promise.childToStart, {}));
        Component* owner = slot->owner;
        uint64_t parentId = slot->id;
        RoutineHandle ch = StartRoutine(*owner, std::move(child));
        // StartRoutine grew the list; find our slot again.
        for (auto& s : _routines)
            if (s.id == parentId) s.handle.promise().child = ch.Id();
    }
}

void World::RunRoutines() {
    // Routines started during this pass lie past `n` and are first looked at next frame.
    const size_t n = _routines.size();
    for (size_t i = 0; i < n; ++i) {
        // A condition may start routines, which moves the list: no reference is kept across one.
        RoutineSlot& slot = _routines[i];
        if (!slot.handle || slot.stopped) continue;
        const uint64_t frame = _clock.frameCount;
        // A wait begun in frame 7 is first checked in frame 8, however short it is.
        if (frame <= slot.postedFrame) continue;
        // A wait for time that is not over needs nothing else: the owner is looked up (its handle
        // slot, elsewhere in memory, for every routine of every enemy) only when there is more to do.
        if (slot.wait == detail::WaitKind::Seconds || slot.wait == detail::WaitKind::RealSeconds) {
            const double now = slot.wait == detail::WaitKind::Seconds ? _clock.time : _clock.unscaledTime;
            if (now + kTimeEpsilon < slot.until) continue;
        }
        // Destroying the coroutine also destroys its local variables; the empty slot is swept up
        // below.
        if (!HandleTable::Alive(slot.ownerId)) {
            slot.handle.destroy();
            slot.handle = {};
            continue;
        }
        bool ready = false;
        // A wait for time got here only when it is over.
        switch (slot.wait) {
            case detail::WaitKind::None:
            case detail::WaitKind::Frame:
            case detail::WaitKind::Seconds:
            case detail::WaitKind::RealSeconds:
                ready = true;
                break;
            case detail::WaitKind::While: {
                auto& p = slot.handle.promise();
                // A missing condition counts as met, so such a routine goes on instead of waiting
                // for ever.
                ready = !p.condition || !p.condition();
                break;
            }
            case detail::WaitKind::Until: {
                auto& p = slot.handle.promise();
                ready = !p.condition || p.condition();
                break;
            }
            case detail::WaitKind::Child: ready = !IsRunning(RoutineHandle(slot.handle.promise().child)); break;
        }
        // The condition may have stopped this routine.
        if (ready && _routines[i].handle && !_routines[i].stopped) ResumeRoutine(i);
    }
    // Erased after the loop, because doing it inside would shift the indices in use.
    std::erase_if(_routines, [](const RoutineSlot& s) { return !s.handle && !s.running; });
}

void World::StopRoutine(RoutineHandle handle) {
    if (!handle) return;
    for (auto& slot : _routines) {
        if (slot.id != handle.Id() || !slot.handle) continue;
        slot.stopped = true;
        // A routine can stop itself. Its frame is still executing then, so freeing it is left to
        // ResumeRoutine.
        if (!slot.running) {
            slot.handle.destroy();
            slot.handle = {};
        }
        return;
    }
}

void World::StopRoutinesOf(const Component& owner) {
    const uint32_t index = owner.Handle().index;
    // Most calls end here, without a search through the routines, when the owner has not started
    // one since the last stop.
    if (index >= _routineOwners.size() || !_routineOwners[index]) return;
    _routineOwners[index] = 0;
    for (auto& slot : _routines) {
        if (slot.owner != &owner || !slot.handle) continue;
        slot.stopped = true;
        if (!slot.running) {
            slot.handle.destroy();
            slot.handle = {};
        }
    }
}

bool World::IsRunning(RoutineHandle handle) const {
    if (!handle) return false;
    for (auto& slot : _routines)
        if (slot.id == handle.Id()) return slot.handle && !slot.stopped;
    return false;
}

// ---------------------------------------------------------------- delayed calls

void World::Invoke(Component& target, std::string_view name, float delay) {
    // The name is looked up when the call is posted, so a wrong one is logged at once rather than
    // when the delay is over.
    const auto* method = target.Type().FindMethod(name);
    if (!method) {
        Log::Error("Delayed call \"" + std::string(name) + "\" is not a method of " + target.TypeName());
        return;
    }
    // A negative delay counts as 0. The due time is on the scaled clock, so a paused world holds
    // its calls back.
    DelayedCall call{_clock.time + std::max(0.0f, delay), ++_delayedSeq, &target, target.Handle(), std::string(name),
                     method, _clock.frameCount};
    // Keeps the list sorted by due time, with equal times in posting order.
    auto at = std::upper_bound(_delayed.begin(), _delayed.end(), call, [](const DelayedCall& a, const DelayedCall& b) {
        return a.due < b.due || (a.due == b.due && a.seq < b.seq);
    });
    _delayed.insert(at, std::move(call));
}

void World::RunDelayedCalls() {
    // Calls posted this frame wait for the next one, even with no delay.
    for (;;) {
        // The search starts over after each call, because the method may have posted or cancelled
        // others.
        auto it = std::find_if(_delayed.begin(), _delayed.end(), [&](const DelayedCall& c) {
            return c.due <= _clock.time + kTimeEpsilon && c.postedFrame < _clock.frameCount;
        });
        if (it == _delayed.end() || it->due > _clock.time + kTimeEpsilon) break;
        DelayedCall call = std::move(*it);
        // Removed before it runs, so a method that posts itself again adds a new entry, which
        // waits for the next frame.
        _delayed.erase(it);
        // The raw pointer is used only if the handle says the component still exists.
        if (HandleTable::Alive(call.targetId)) (*call.method)(*call.target);
    }
}

// Without a name, every pending call of this component is dropped; that is how destruction uses
// it.
void World::CancelInvoke(const Component& target, std::optional<std::string_view> name) {
    std::erase_if(_delayed, [&](const DelayedCall& c) { return c.target == &target && (!name || c.name == *name); });
}

bool World::IsInvoking(const Component& target, std::string_view name) const {
    return std::any_of(_delayed.begin(), _delayed.end(),
                       [&](const DelayedCall& c) { return c.target == &target && c.name == name; });
}

}  // namespace lootvale::platform

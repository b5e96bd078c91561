#pragma once
// The engine's root: scenes and their objects, the frame loop, time, input, routines, delayed
// calls, stored settings and files. One world is current at a time (World::Current()).

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Input.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"

namespace lootvale::platform {

class Content;
class Settings;
class Files;
class Template;
using Json = nlohmann::json;

class Scene {
public:
    const std::string& Name() const { return _name; }
    int BuildIndex() const { return _buildIndex; }
    const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return _roots; }

private:
    friend class World;
    friend class SceneObject;
    friend class Transform;
    std::string _name;
    int _buildIndex = -1;
    std::vector<std::unique_ptr<SceneObject>> _roots;
};

// Frame time, all read from one clock. A headless run advances it by its fixed step.
struct FrameClock {
    double time = 0;             // scaled game time since start
    double unscaledTime = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    uint64_t frameCount = 0;
    double wallClockStart = 0;   // seconds since the epoch, local time, at the first frame
};

// Phases of one frame; engine systems hook into them.
enum class FramePhase { Input, Physics, Animation, Render, EndOfFrame };

struct WorldOptions {
    std::filesystem::path dataDir;      // empty: keep nothing on disk (in-memory settings)
    std::filesystem::path contentDir;   // empty: no content
    uint64_t seed = 0;
    bool headless = true;
    double wallClockStart = 0;          // 0: now
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static World* CurrentOrNull();
    void MakeCurrent();

    // ---- frame ----
    // Runs one frame: input → physics callbacks → first-frame steps → per-frame steps →
    // routines → delayed calls → animation → after-frame steps → render → end of frame
    // (settings commit, deferred destruction, scene switch).
    void Step(float deltaSeconds);
    void Step(int frames, float deltaSeconds);
    void AddSystem(FramePhase phase, std::function<void(World&)> step);
    const FrameClock& Clock() const { return _clock; }
    void SetTimeScale(float scale) { _clock.timeScale = scale < 0 ? 0 : scale; }
    double LocalWallClock() const { return _clock.wallClockStart + _clock.unscaledTime; }

    // A per-world engine service (physics, UI events, cameras...), made on first use as T(World&).
    template <class T>
    T& Service() {
        if (T* found = FindService<T>()) return *found;
        auto owned = std::shared_ptr<void>(new T(*this), [](void* p) { delete static_cast<T*>(p); });
        T* raw = static_cast<T*>(owned.get());
        const size_t index = ServiceIndex<T>();
        _services.push_back({index, std::move(owned)});
        if (_serviceByIndex.size() <= index) _serviceByIndex.resize(index + 1, nullptr);
        _serviceByIndex[index] = raw;
        return *raw;
    }
    // Asked for every body move and every scan: one look in a table.
    template <class T>
    T* FindService() {
        const size_t index = ServiceIndex<T>();
        return index < _serviceByIndex.size() ? static_cast<T*>(_serviceByIndex[index]) : nullptr;
    }

    Input& GetInput() { return _input; }
    Settings& GetSettings() { return *_settings; }
    // The player's own preferences (vibration...), in preferences.db beside settings.db: a key space
    // of its own, so clearing the game's settings (the tutorial's erase, a progress reset) keeps them.
    // Opened with the world; committed with the frame like the settings.
    Settings& GetPreferences() { return *_preferences; }
    Files& GetFiles() { return *_files; }
    Content* GetContent() { return _content.get(); }
    Content& RequireContent();

    // ---- objects ----
    // A new empty object at the root of the active scene (or under `parent`).
    SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
    // Builds a copy of a template, runs its creation and enabled steps, and returns its root.
    // As a child of `parent` the template's local placement is kept. Null (and an error in the
    // log) if the template is broken.
    SceneObject* Instantiate(const Template& tmpl, Transform* parent = nullptr);
    SceneObject* Instantiate(const Template& tmpl, glm::vec3 position, glm::quat rotation, Transform* parent = nullptr);
    // Deferred to the end of the frame; until then the object still runs.
    void Destroy(SceneObject& object);
    void Destroy(Component& component);
    void KeepAcrossLoads(SceneObject& object);

    // ---- finding ----
    // Every active, enabled-or-not component of type T on active objects of the loaded scenes, in
    // hierarchy order. The world keeps its components by type, so the cost goes with what is
    // found and the branches above it, not with the size of the scene. A search marks the objects
    // it passes: one thread searches a world at a time.
    template <class T>
    std::vector<Ref<T>> FindAll() const;
    template <class T>
    Ref<T> FindFirst() const;
    // Names joined with "/" from a scene root (kept objects too); empty when missing.
    SceneObject* FindObject(std::string_view path) const;
    void ForEachRoot(const std::function<void(SceneObject&)>& visit) const;

    // ---- scenes ----
    Scene& ActiveScene() { return *_activeScene; }
    Scene& KeptScene() { return *_keptScene; }
    // Requests a switch; it happens at the end of the frame. False when the name is unknown.
    bool LoadScene(std::string_view name);
    bool LoadScene(int buildIndex);
    // Loads now, outside a frame (start-up, tests). Throws ContentError on bad content.
    void LoadSceneNow(std::string_view name);
    // Builds a scene from a JSON text (tests). Throws ContentError.
    void LoadSceneFromJson(const std::string& json, const std::string& fileName = "<inline>", std::string sceneName = "Test");
    int ActiveSceneBuildIndex() const { return _activeScene->_buildIndex; }
    bool SceneSwitchPending() const { return _pendingScene.has_value(); }

    // Runs every component's quit step and flushes what is stored. Idempotent.
    void Quit();
    bool QuitRequested() const { return _quitRequested; }
    void RequestQuit() { _quitRequested = true; }
    bool HasQuit() const { return _quit; }
    // A scene switch failed on bad content (the error is in the log).
    bool ContentFailed() const { return _contentFailed; }

    // ---- used by the engine's own parts ----
    void ActivateTree(SceneObject& root);  // creation + enabled steps for a freshly built tree
    uint64_t NextRoutineId() { return ++_routineIds; }
    struct RoutineSlot;
    struct DelayedCall;
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutinesOf(const Component& owner);
    bool IsRunning(RoutineHandle handle) const;
    void Invoke(Component& target, std::string_view name, float delay);
    void CancelInvoke(const Component& target, std::optional<std::string_view> name);
    bool IsInvoking(const Component& target, std::string_view name) const;
    size_t LiveObjectCount() const;
    bool InFrame() const { return _inFrame; }
    bool Loading() const { return _loading > 0; }
    // Counts every change of an object's layer, so copies of layers kept elsewhere know whether they hold.
    uint64_t LayerChanges() const { return _layerChanges; }

private:
    friend class SceneObject;
    friend class Component;
    friend class Content;
    friend class Transform;

    // Marks engine steps in progress outside a frame: destruction waits until the outermost returns.
    struct EngineCall {
        explicit EngineCall(World& w);
        ~EngineCall();
        World& world;
    };
    void FlushDestroyQueues();
    // Pushes handles to o's children onto _childStack and returns where they start; the caller
    // walks them by index (nested calls push above) and truncates back to that start.
    size_t PushChildHandles(const SceneObject& o);
    SceneObject* InstantiateImpl(const Template& tmpl, Transform* parent, const std::pair<glm::vec3, glm::quat>* placement);
    void RunCreate(Component& c);
    void ComponentBecameLive(Component& c);
    void ComponentStoppedLive(Component& c);
    void ListUpdate(Component& c);
    void UnlistUpdate(Component& c);
    void RefreshActive(SceneObject& o, bool parentActive);
    void DestroyNow(SceneObject& o);
    void DestroyComponentNow(Component& c);
    void UnloadScene(Scene& scene);
    void BuildScene(const Json& spec, const std::string& file);
    void SwitchScene();
    void RunRoutines();
    void RunDelayedCalls();
    void ResumeRoutine(size_t index);
    void CompactLists();
    void RunSystems(FramePhase phase);
    std::unique_ptr<SceneObject> Detach(SceneObject& o);
    void Attach(std::unique_ptr<SceneObject> o, SceneObject* parent, Scene* scene);
    void IndexComponent(Component& c);
    void UnindexComponent(Component& c);
    // Marks every object that holds a live component of the looked-for type, and their
    // ancestors, with a fresh mark it returns; 0 when there is none.
    uint64_t MarkHolders(uint32_t key, bool (*isA)(Component&)) const;
    template <class T>
    static bool IsA(Component& c);
    template <class T, class Visit>
    void VisitFound(Visit visit) const;

    WorldOptions _options;
    FrameClock _clock;
    Input _input;
    std::unique_ptr<Settings> _settings;
    std::unique_ptr<Settings> _preferences;
    std::unique_ptr<Files> _files;
    std::unique_ptr<Content> _content;
    // Every component attached to an object, by the index of its type; declared before the
    // scenes so that it outlives their objects.
    struct TypeBucket {
        std::vector<Component*> members;
        std::vector<int8_t> isA;  // by find key: -1 not yet asked, 0 no, 1 yes
    };
    mutable std::vector<TypeBucket> _buckets;
    mutable uint64_t _findMarks = 0;
    std::unique_ptr<Scene> _activeScene;
    std::unique_ptr<Scene> _keptScene;
    std::optional<std::string> _pendingScene;

    std::vector<Component*> _startQueue;
    std::vector<Component*> _starting;
    std::vector<Component*> _update;
    std::vector<Component*> _afterUpdate;
    bool _listsDirty = false;
    uint32_t _listHoles = 0;  // entries emptied by components stopping since the lists were compacted

    std::vector<RoutineSlot> _routines;
    uint64_t _routineIds = 0;
    uint64_t _runningRoutine = 0;
    std::vector<DelayedCall> _delayed;
    uint64_t _delayedSeq = 0;

    std::vector<Ref<SceneObject>> _destroyQueue;
    std::vector<Ref<SceneObject>> _childStack;  // snapshots of child lists, reused (see PushChildHandles)
    std::vector<Ref<Component>> _destroyComponentQueue;
    // A deque: a system may add another while it runs without moving the running one.
    std::deque<std::pair<FramePhase, std::function<void(World&)>>> _systems;
    struct ServiceSlot {
        size_t index;
        std::shared_ptr<void> ptr;
    };
    std::vector<ServiceSlot> _services;  // in the order they were made
    std::vector<void*> _serviceByIndex;  // by ServiceIndex; null where none was made
    // Each service type is numbered on first use, the same number in every world.
    static size_t NextServiceIndex();
    template <class T>
    static size_t ServiceIndex() {
        static const size_t index = NextServiceIndex();
        return index;
    }

    bool _inFrame = false;
    int _loading = 0;
    uint64_t _layerChanges = 0;
    int _engineDepth = 0;
    bool _quit = false;
    bool _quitRequested = false;
    bool _scratchDir = false;
    bool _contentFailed = false;
    World* _previousCurrent = nullptr;
    // By a component's handle index: set when it starts a routine, cleared when its routines are
    // stopped, so switching off an object of many components skips the list for most of them.
    // A mark left by an earlier tenant of the index only costs a look.
    std::vector<uint8_t> _routineOwners;
};

namespace detail {
uint32_t NextFindKey();
// A small number for each type looked for, so the world can keep its answers per type.
template <class T>
uint32_t FindKey() {
    static const uint32_t key = NextFindKey();
    return key;
}
}  // namespace detail

template <class T>
bool World::IsA(Component& c) {
    return detail::ComponentAs<T>(&c) != nullptr;
}

// The objects' own walk, but only down the branches marked as holding a T: a crowd's bones and
// hit boxes are never read.
template <class T, class Visit>
void World::VisitFound(Visit visit) const {
    const uint64_t mark = MarkHolders(detail::FindKey<T>(), &World::IsA<T>);
    if (!mark) return;
    auto marked = [mark](const SceneObject& o) { return o._findMark == mark; };
    for (const Scene* scene : {_activeScene.get(), _keptScene.get()})
        for (size_t i = 0; i < scene->_roots.size(); ++i)
            if (const SceneObject& root = *scene->_roots[i]; marked(root))
                if (!root.ForEachInChildren<T>(false, visit, marked)) return;
}

template <class T>
std::vector<Ref<T>> World::FindAll() const {
    std::vector<Ref<T>> out;
    VisitFound<T>([&](Ref<T> r) {
        out.push_back(r);
        return true;
    });
    return out;
}

template <class T>
Ref<T> World::FindFirst() const {
    Ref<T> found;
    VisitFound<T>([&](Ref<T> r) {
        found = r;
        return false;
    });
    return found;
}

// Static views of the current world's clock, for code that is not a component.
struct Time {
    static float DeltaTime() { return World::Current().Clock().deltaTime; }
    static float UnscaledDeltaTime() { return World::Current().Clock().unscaledDeltaTime; }
    static double GameTime() { return World::Current().Clock().time; }
    static double RealTime() { return World::Current().Clock().unscaledTime; }
    static float TimeScale() { return World::Current().Clock().timeScale; }
    static void SetTimeScale(float s) { World::Current().SetTimeScale(s); }
    static uint64_t FrameCount() { return World::Current().Clock().frameCount; }
    static double LocalWallClock() { return World::Current().LocalWallClock(); }
};

}  // namespace lootvale::platform

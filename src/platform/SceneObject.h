#pragma once
// A scene object: a name, an active flag, a layer, a transform and its components. Objects own
// their children; scenes own their roots. Destroying is deferred to the end of the frame.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/Component.h"
#include "platform/Transform.h"

namespace lootvale::platform {

class Scene;

class SceneObject : public Trackable {
public:
    SceneObject(World& world, std::string name);
    ~SceneObject() override;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    World& GetWorld() const { return *_world; }
    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }
    Scene* GetScene() const;

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    // Activating runs the creation step of components never created, then their enabled steps;
    // deactivating runs disabled steps and ends the routines of everything below.
    void SetActive(bool active);

    int Layer() const { return _layer; }
    void SetLayer(int layer);

    // Adds a component; outside of loading, its creation and enabled steps run inside this call.
    template <class T>
    T& AddComponent();
    Component& AddComponent(std::unique_ptr<Component> component);

    template <class T> Ref<T> GetComponent() const;
    template <class T> Ref<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<Ref<T>> GetComponents() const;
    template <class T> std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    // The object and everything under it survive scene loads.
    void KeepAcrossLoads();
    bool Kept() const;
    bool PendingDestroy() const { return _pendingDestroy; }

    SceneObject* Parent() const { return _parent; }
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return _children; }
    // Slash-joined names from the scene root, for messages and automation.
    std::string Path() const;

private:
    friend class World;
    friend class Transform;
    friend class Content;

    // Depth first, components before children; stops once `visit` answers false (and says so by
    // answering false), and goes into only the children `descend` lets it.
    template <class T, class Visit, class Descend>
    bool ForEachInChildren(bool includeInactive, Visit& visit, const Descend& descend) const;

    World* _world;
    std::string _name;
    Transform _transform;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _pendingDestroy = false;
    int _layer = 0;
    mutable uint64_t _findMark = 0;  // the world's last search for a type found it on the way
    SceneObject* _parent = nullptr;
    Scene* _scene = nullptr;  // the scene that owns the root of this tree
    std::vector<std::unique_ptr<Component>> _components;
    std::vector<std::unique_ptr<SceneObject>> _children;
};

namespace detail {
// A component as a T, or null: what dynamic_cast says, which depends only on the component's own
// type. Worked out once for each type met and kept as an offset, because components are looked
// up all the time (the UI, pickups, colliders) and a failed cast walks the type's whole ancestry.
// Kept per thread, as worlds may run on several.
template <class T>
T* ComponentAs(Component* c) {
    constexpr std::ptrdiff_t kNotA = PTRDIFF_MIN;
    struct Known {
        const std::type_info* type;
        std::ptrdiff_t offset;
    };
    thread_local std::vector<Known> known;
    auto at = [c](std::ptrdiff_t offset) {
        return offset == kNotA ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
    };
    const std::type_info* type = &typeid(*c);
    for (const Known& k : known)
        if (k.type == type) return at(k.offset);
    T* t = dynamic_cast<T*>(c);
    known.push_back({type, t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNotA});
    return t;
}
}  // namespace detail

template <class T>
Ref<T> SceneObject::GetComponent() const {
    for (auto& c : _components) {
        if (c->_destroyed) continue;
        if (auto* t = detail::ComponentAs<T>(c.get())) return Ref<T>::FromRaw(t, c->Handle());
    }
    return {};
}

template <class T>
std::vector<Ref<T>> SceneObject::GetComponents() const {
    std::vector<Ref<T>> out;
    for (auto& c : _components) {
        if (c->_destroyed) continue;
        if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(Ref<T>::FromRaw(t, c->Handle()));
    }
    return out;
}

template <class T, class Visit, class Descend>
bool SceneObject::ForEachInChildren(bool includeInactive, Visit& visit, const Descend& descend) const {
    if (!includeInactive && !_activeInHierarchy) return true;
    for (auto& c : _components) {
        if (c->_destroyed) continue;
        if (auto* t = detail::ComponentAs<T>(c.get()))
            if (!visit(Ref<T>::FromRaw(t, c->Handle()))) return false;
    }
    for (auto& child : _children)
        if (descend(*child) && !child->template ForEachInChildren<T>(includeInactive, visit, descend))
            return false;
    return true;
}

template <class T>
Ref<T> SceneObject::GetComponentInChildren(bool includeInactive) const {
    Ref<T> found;
    auto first = [&](Ref<T> r) {
        found = r;
        return false;
    };
    ForEachInChildren<T>(includeInactive, first, [](const SceneObject&) { return true; });
    return found;
}

template <class T>
std::vector<Ref<T>> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<Ref<T>> out;
    auto all = [&](Ref<T> r) {
        out.push_back(r);
        return true;
    };
    ForEachInChildren<T>(includeInactive, all, [](const SceneObject&) { return true; });
    return out;
}

template <class T>
T& SceneObject::AddComponent() {
    auto c = std::make_unique<T>();
    T& ref = *c;
    AddComponent(std::move(c));
    return ref;
}

template <class T>
Ref<T> Component::GetComponent() const { return _object->GetComponent<T>(); }
template <class T>
Ref<T> Component::GetComponentInChildren(bool includeInactive) const {
    return _object->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<Ref<T>> Component::GetComponents() const { return _object->GetComponents<T>(); }

}  // namespace lootvale::platform

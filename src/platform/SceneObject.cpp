/*
 * Keeps an object's own state and passes its changes on to the World, which runs the lifecycle
 * steps. Scene lookup and paths climb the parent links, because the scene pointer is read from the
 * root. A component gets its owner, world and type before the World indexes it.
 */
#include "platform/SceneObject.h"

#include <typeinfo>

#include "platform/Reflection.h"
#include "platform/World.h"

namespace lootvale::platform {

SceneObject::SceneObject(World& world, std::string name) : _world(&world), _name(std::move(name)), _transform(*this) {}

SceneObject::~SceneObject() {
    // Children go first, then our components; handles die with each.
    _children.clear();
    _components.clear();
}

Scene* SceneObject::GetScene() const {
    const SceneObject* root = this;
    while (root->_parent) root = root->_parent;
    return root->_scene;
}

void SceneObject::SetLayer(int layer) {
    if (_layer == layer) return;
    _layer = layer;
    ++_world->_layerChanges;
}

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    // A root has no parent to switch it off, so its own flag decides.
    _world->RefreshActive(*this, _parent ? _parent->_activeInHierarchy : true);
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
    Component& c = *component;
    c._object = this;
    c._world = _world;
    if (!c._type) c._type = &TypeRegistry::OfComponent(typeid(c), typeid(c).name());
    _components.push_back(std::move(component));
    _world->IndexComponent(c);
    if (!_world->Loading() && _activeInHierarchy) {
        World::EngineCall guard(*_world);
        _world->RunCreate(c);
        // Creation code may itself have disabled, destroyed, deactivated or already enabled the
        // component, so all of it is checked afresh.
        if (c._enabled && !c._live && !c._destroyed && _activeInHierarchy) _world->ComponentBecameLive(c);
    }
    return c;
}

void SceneObject::KeepAcrossLoads() { _world->KeepAcrossLoads(*this); }

bool SceneObject::Kept() const { return GetScene() == &_world->KeptScene(); }

std::string SceneObject::Path() const {
    std::string path = _name;
    // Prepends while climbing: for C under B under A, "C", "B/C", then "A/B/C".
    for (const SceneObject* p = _parent; p; p = p->_parent) path = p->_name + "/" + path;
    return path;
}

}  // namespace lootvale::platform

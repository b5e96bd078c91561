#pragma once
// Makes `amount` inactive copies of a template up front under a container object of its own and
// hands out a free (inactive) one per Get. An object goes back to the pool by deactivating itself.
// When all of the first `amount` copies are in use, Get makes one more that is never handed out
// again (only the first `amount` entries are looked at).

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include "combat/IPoolingObject.h"
#include "platform/Content.h"
#include "platform/Handle.h"
#include "platform/Log.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace lootvale::core::pooling {

template <class T>
class ObjectPool : public platform::Trackable {
    static_assert(std::is_base_of_v<IPoolingObject, T>, "pooled objects implement IPoolingObject");

public:
    // The pool of this T constructed most recently (nothing reads it).
    static inline platform::Ref<ObjectPool<T>> SharedInstance;

    std::vector<platform::Ref<T>> pooledObjects;
    platform::TemplateRef objectToPool;
    int amountToPool = 0;

    ObjectPool(platform::TemplateRef pooledObject, int amount) {
        SharedInstance = platform::Ref<ObjectPool<T>>(this);
        objectToPool = std::move(pooledObject);
        amountToPool = amount;
        platform::World& world = platform::World::Current();
        _world = &world;
        _pooledObjectsContainer = &world.CreateObject("Pooled" + SimpleTypeName() + "Container").GetTransform();
        Initialize();
    }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Makes the first amountToPool objects.
    void Initialize() {
        pooledObjects = {};
        pooledObjects.reserve(amountToPool > 0 ? static_cast<size_t>(amountToPool) : 0);
        for (int i = 0; i < amountToPool; ++i) {
            platform::Ref<T> obj = InstantiatePoolingObject();
            if (!obj) return;  // a broken template: the error is in the log once
            AddObjectToPool(obj);
        }
    }

    // One new inactive copy under the container; empty (and an error in the log) when the
    // template is missing or has no T on its root.
    platform::Ref<T> InstantiatePoolingObject() {
        if (!objectToPool) {
            platform::Log::Error("ObjectPool<" + SimpleTypeName() + ">: no template to copy");
            return {};
        }
        platform::SceneObject* copy = _world->Instantiate(*objectToPool);
        if (!copy) return {};
        platform::Ref<T> obj = copy->GetComponent<T>();
        if (!obj) {
            platform::Log::Error("ObjectPool<" + SimpleTypeName() + ">: template \"" + objectToPool->ResourcePath() +
                                 "\" has no " + SimpleTypeName() + " on its root");
            _world->Destroy(*copy);
            return {};
        }
        obj->SetActive(false);
        if (platform::Transform* container = _pooledObjectsContainer.Get()) obj->SetParent(*container);
        return obj;
    }

    void AddObjectToPool(platform::Ref<T> obj) { pooledObjects.push_back(std::move(obj)); }

    // A free object, activated; empty only when no copy can be made.
    platform::Ref<T> Get() {
        const size_t n = std::min(pooledObjects.size(), static_cast<size_t>(amountToPool > 0 ? amountToPool : 0));
        for (size_t i = 0; i < n; ++i) {
            T* p = pooledObjects[i].Get();
            if (p && !p->ActiveInHierarchy()) {
                p->SetActive(true);
                return pooledObjects[i];
            }
        }
        platform::Ref<T> obj = InstantiatePoolingObject();
        if (!obj) return {};
        AddObjectToPool(obj);
        obj->SetActive(true);
        return obj;
    }

    platform::Transform* Container() const { return _pooledObjectsContainer.Get(); }

private:
    static std::string SimpleTypeName() {
        if (const auto* info = platform::TypeRegistry::Of<T>()) return info->name;
        std::string n = typeid(T).name();
        return n;
    }

    platform::World* _world = nullptr;
    platform::Ref<platform::Transform> _pooledObjectsContainer;
};

}  // namespace lootvale::core::pooling

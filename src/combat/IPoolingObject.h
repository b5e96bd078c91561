#pragma once
// What an object pool needs of the objects it hands out: an active object is in use.

namespace lootvale::platform {
class Transform;
}

namespace lootvale::core::pooling {

class IPoolingObject {
public:
    virtual ~IPoolingObject() = default;
    virtual bool ActiveInHierarchy() const = 0;
    virtual void SetActive(bool isActive) = 0;
    virtual void SetParent(platform::Transform& parent) = 0;
};

}  // namespace lootvale::core::pooling

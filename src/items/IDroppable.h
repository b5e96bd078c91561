#pragma once

#include <glm/vec3.hpp>

namespace lootvale::core::interfaces {

class IDroppable {
public:
    virtual ~IDroppable() = default;
    // Shows the item and flies it from where it was created to `targetPosition`.
    virtual void Spawn(glm::vec3 targetPosition) = 0;
};

}  // namespace lootvale::core::interfaces

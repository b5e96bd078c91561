#pragma once
// Something the tutorial's arrow can point at. Implementers are components, so a
// Ref<IPointerTarget> reads as empty once the thing is destroyed.

#include <glm/vec3.hpp>

namespace lootvale::core::interfaces {

class IPointerTarget {
public:
    virtual ~IPointerTarget() = default;

    // World position the arrow turns toward (only its x and z matter).
    virtual glm::vec3 Position() const = 0;
};

}  // namespace lootvale::core::interfaces

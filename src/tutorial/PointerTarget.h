#pragma once
// A plain pointer target: the world position of its own object.

#include "platform/Component.h"
#include "tutorial/IPointerTarget.h"

namespace lootvale::core::pointer {

class PointerTarget : public platform::Component, public interfaces::IPointerTarget {
public:
    glm::vec3 Position() const override;
};

}  // namespace lootvale::core::pointer

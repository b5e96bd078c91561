/*
 * Reads the transform on every call, so a moving object is followed.
 */
#include "tutorial/PointerTarget.h"

#include "platform/Transform.h"

namespace lootvale::core::pointer {

glm::vec3 PointerTarget::Position() const { return GetTransform().Position(); }

}  // namespace lootvale::core::pointer

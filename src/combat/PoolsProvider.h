#pragma once
// Placeholder component kept for scenes that carry it; it has no fields and no behaviour.

#include "platform/Component.h"

namespace lootvale::core::pooling {

class PoolsProvider : public platform::Component {};

}  // namespace lootvale::core::pooling

#pragma once
// A BaseItem kind of its own for authoring; it behaves exactly like BaseItem.

#include "items/BaseItem.h"

namespace lootvale::core::items {

class BonusItem : public BaseItem {};

}  // namespace lootvale::core::items

#pragma once
// A BaseItemData kind of its own for authoring; it behaves exactly like BaseItemData.

#include "items/BaseItemData.h"

namespace lootvale::core::items {

class BonusItemData : public BaseItemData {};

}  // namespace lootvale::core::items

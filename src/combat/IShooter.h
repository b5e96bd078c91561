/*
 * Pure interface; LongRangeAttack implements it with the same single override that replaces
 * Attack's empty ApplyAttack.
 */
#pragma once
// The missile-firing attack.

#include "combat/IAttackable.h"
#include "platform/Handle.h"

namespace lootvale::core::interfaces {

class IShooter {
public:
    virtual ~IShooter() = default;
    virtual void ApplyAttack(const platform::Ref<IAttackable>& attackable, int damage) = 0;
};

}  // namespace lootvale::core::interfaces

#include "combat/MeleeAttack.h"

#include <glm/geometric.hpp>

#include "platform/Transform.h"

namespace lootvale::core::character::attacks {

MeleeAttack::MeleeAttack(platform::Ref<AttackLauncher> launcher) : Attack(std::move(launcher)) {
    SetRangeRadius(kRangeRadius);
}

void MeleeAttack::ApplyAttack(const platform::Ref<interfaces::IAttackable>& attackable, int damage) {
    AttackLauncher* launcher = _attackLauncher.Get();
    interfaces::IAttackable* target = attackable.Get();
    if (!launcher || !target) return;
    // One unit of slack past the scan reach; a target that stepped out since the decision is missed.
    const float d = glm::distance(launcher->GetTransform().Position(), target->Position());
    if (d <= RangeRadius() + 1.0f) {
        if (interfaces::IAttackable* armed = _attackable.Get()) armed->GetAttack(_damage);
    }
}

}  // namespace lootvale::core::character::attacks

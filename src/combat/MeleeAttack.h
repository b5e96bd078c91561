#pragma once
// A direct hit at the release frame, if the target is still within reach (RangeRadius + 1).

#include "combat/Attack.h"

namespace lootvale::core::character::attacks {

class MeleeAttack : public Attack {
public:
    static constexpr float kRangeRadius = 3;

    explicit MeleeAttack(platform::Ref<AttackLauncher> launcher);
    void ApplyAttack(const platform::Ref<interfaces::IAttackable>& attackable, int damage) override;
};

}  // namespace lootvale::core::character::attacks

#pragma once
// Fires a pooled projectile from the gunpoint toward the target at the release frame; no reach
// test. Owns its pool of 50 projectiles, made when the attack is built.

#include <memory>

#include "combat/Attack.h"
#include "combat/IShooter.h"
#include "combat/ObjectPool.h"
#include "combat/Projectile.h"
#include "platform/Content.h"

namespace lootvale::core::character::attacks {

class LongRangeAttack : public Attack, public interfaces::IShooter {
public:
    static constexpr float kRangeRadius = 5;
    static constexpr int kPoolSize = 50;

    LongRangeAttack(platform::TemplateRef projectile, platform::Ref<platform::Transform> gunpoint,
                    platform::Ref<AttackLauncher> launcher);
    void ApplyAttack(const platform::Ref<interfaces::IAttackable>& attackable, int damage) override;

    pooling::ObjectPool<items::projectiles::Projectile>& Pool() { return *_pool; }
    const platform::TemplateRef& ProjectileTemplate() const { return _projectile; }

private:
    platform::TemplateRef _projectile;
    platform::Ref<platform::Transform> _gunpoint;
    std::unique_ptr<pooling::ObjectPool<items::projectiles::Projectile>> _pool;
};

}  // namespace lootvale::core::character::attacks

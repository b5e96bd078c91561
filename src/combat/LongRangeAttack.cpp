#include "combat/LongRangeAttack.h"

#include "platform/Log.h"
#include "platform/Transform.h"

namespace lootvale::core::character::attacks {

using items::projectiles::Projectile;

LongRangeAttack::LongRangeAttack(platform::TemplateRef projectile, platform::Ref<platform::Transform> gunpoint,
                                 platform::Ref<AttackLauncher> launcher)
    : Attack(std::move(launcher)), _projectile(std::move(projectile)), _gunpoint(std::move(gunpoint)) {
    SetRangeRadius(kRangeRadius);
    _pool = std::make_unique<pooling::ObjectPool<Projectile>>(_projectile, kPoolSize);
}

void LongRangeAttack::ApplyAttack(const platform::Ref<interfaces::IAttackable>& attackable, int damage) {
    interfaces::IAttackable* target = attackable.Get();
    if (!target) return;
    platform::Transform* gunpoint = _gunpoint.Get();
    if (!gunpoint) {
        platform::Log::Error("LongRangeAttack: gunpoint is null, the shot is not fired");
        return;
    }
    platform::Ref<Projectile> ref = _pool->Get();
    Projectile* p = ref.Get();
    if (!p) return;  // the pool could not make one; its error is in the log

    // The projectile takes the rotation the gunpoint would have if it looked at the target, and the
    // gunpoint keeps its own. Turning the projectile from the same spot gives that rotation without
    // touching the gunpoint (turning it and restoring it would leave rounding behind). When the
    // target sits on the gunpoint the look changes nothing and the gunpoint's rotation stays.
    platform::Transform& pt = p->GetTransform();
    pt.SetPosition(gunpoint->Position());
    pt.SetRotation(gunpoint->Rotation());
    pt.LookAt(target->Position());

    p->Initialize(attackable, damage);
}

}  // namespace lootvale::core::character::attacks

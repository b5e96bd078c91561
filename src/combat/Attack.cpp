#include "combat/Attack.h"

namespace lootvale::core::character::attacks {

Attack::Attack(platform::Ref<AttackLauncher> launcher) : _attackLauncher(std::move(launcher)) {
    if (AttackLauncher* l = _attackLauncher.Get()) {
        // Captures only `this`, so raising Throw copies the handler without allocating.
        _throwSubscription = l->Throw.Add([this] { AttackLauncher_OnThrow(); });
    }
}

Attack::~Attack() { UnfollowAction(); }

void Attack::UnfollowAction() {
    if (_throwSubscription == 0) return;
    if (AttackLauncher* l = _attackLauncher.Get()) l->Throw.Remove(_throwSubscription);
    _throwSubscription = 0;
}

void Attack::ApplyTo(const platform::Ref<interfaces::IAttackable>& attackable, int i) {
    _attackable = attackable;
    _damage = i;
}

void Attack::AttackLauncher_OnThrow() {
    // Never armed, or the target is gone: nothing to hit.
    if (!_attackable) return;
    ApplyAttack(_attackable, _damage);
}

}  // namespace lootvale::core::character::attacks

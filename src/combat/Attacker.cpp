/*
 * Two flows meet in _attackables: the inherited scan adds and removes entries through ObjectAdded
 * and ObjectRemoved, and AttackLoop walks the list between waits. Visiting a target does not hurt
 * it; its handle and _damage are stored in _attack, and the blow follows when attackLauncher
 * raises Throw. Loading a weapon replaces the stored values and then the attack object, and the
 * loop uses both from its next pass on. _target is kept apart from the list and serves the turning
 * in OnUpdate.
 */
#include "combat/Attacker.h"

#include <algorithm>

#include "characters/AimManager.h"
#include "characters/AnimationManager.h"
#include "characters/Character.h"
#include "characters/MovementsManager.h"
#include "combat/LongRangeAttack.h"
#include "combat/MeleeAttack.h"
#include "combat/Weapon.h"
#include "combat/WeaponManager.h"
#include "combat/WeaponTemplate.h"
#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace lootvale::core::character::attacks {

using interfaces::IAttackable;
using platform::Ref;

namespace {
// Compared with a squared speed, so the actor counts as moving above about 0.32 units per second.
constexpr float kMovingSqrSpeed = 0.1f;
}

void Attacker::OnCreate() {
    _attackables.reserve(16);
    // The first scan runs in here, before _character is known: ObjectAdded copes with that.
    ObjectsHandler::OnCreate();
    _character = GetComponent<character::Character>();
    if (!_character) platform::Log::Error(Object().Name() + ": Character is null");
    // Started last because its first pass reads _character and the entries found by the scan
    // above.
    _attackRoutine = StartRoutine(AttackLoop());
}

void Attacker::OnUpdate() {
    if (_rotateToTarget) LookAtTarget();
}

// New damage, cooldown and animation id apply from the next pass, but the projectile reaches the
// attack only when SetAttackType constructs it.
void Attacker::SetAttackData(const weapons::WeaponTemplate& weaponTemplate) {
    _projectile = weaponTemplate.Projectile();
    _attackAnimationId = weaponTemplate.AttackAnimationId();
    _damage = weaponTemplate.Damage();
    _attackCooldown = weaponTemplate.AttackCooldown();
}

void Attacker::SetAttackType(AttackTypes type) {
    // The old attack lets go of Throw before its successor subscribes, so one release frame cannot
    // reach both.
    if (_attack) _attack->UnfollowAction();
    if (!attackLauncher) platform::Log::Error(Object().Name() + ": Attacker.attackLauncher is null");
    if (type == AttackTypes::LongRange) {
        platform::Log::Info(Object().Name() + " choose LongeRange attack");
        _attack = std::make_unique<LongRangeAttack>(_projectile, _gunpoint, attackLauncher);
        _handleArea = _longRangeArea;
    } else {
        platform::Log::Info(Object().Name() + " choose Melee attack");
        _attack = std::make_unique<MeleeAttack>(attackLauncher);
        _handleArea = _meleeArea;
    }
    const platform::SphereCollider* area = _handleArea.Get();
    // The attack must already exist here, since its own reach is the fallback when no sphere is
    // set.
    _handleRadius = area ? area->Radius() : _attack->RangeRadius();
}

void Attacker::StopAttack() {
    if (_attackRoutine) StopRoutine(_attackRoutine);
}

void Attacker::LookAtTarget() {
    if (platform::Transform* target = _target.Get()) GetTransform().LookAt(target->Position(), {0, 1, 0});
}

void Attacker::ObjectAdded(const Ref<platform::Collider>& item) {
    ObjectsHandler::ObjectAdded(item);
    platform::Collider* collider = item.Get();
    if (!collider) return;
    // Set before the attackable test, so the actor can also face a collider that has nothing to
    // hit.
    _target = Ref<platform::Transform>(&collider->GetTransform());
    Ref<IAttackable> attackable = collider->Object().GetComponent<IAttackable>();
    if (!attackable) return;
    // Several colliders on one object lead to the same attackable; a single entry keeps it from
    // being armed more than once per pass.
    if (std::find(_attackables.begin(), _attackables.end(), attackable) != _attackables.end()) return;
    _attackables.push_back(attackable);
    SetTrailActive(true);
}

void Attacker::ObjectRemoved(const Ref<platform::Collider>& item) {
    ObjectsHandler::ObjectRemoved(item);
    _target.Reset();
    platform::Collider* collider = item.Get();
    if (!collider) {
        // The collider was destroyed: its attackable went with it (or cannot be told apart any
        // more), so drop the entries that no longer resolve instead of keeping them forever.
        std::erase_if(_attackables, [](const Ref<IAttackable>& a) { return !a; });
        return;
    }
    Ref<IAttackable> attackable = collider->Object().GetComponent<IAttackable>();
    if (!attackable) return;
    auto it = std::find(_attackables.begin(), _attackables.end(), attackable);
    if (it == _attackables.end()) return;
    ClearAim();
    SetTrailActive(false);
    _attackables.erase(it);
}

// An actor without a character or movements manager counts as standing still, so it may attack.
bool Attacker::CharacterMoving() const {
    const character::Character* c = _character.Get();
    if (!c) return false;
    const character::MovementsManager* m = c->MovementsManager().Get();
    return m && m->SqrSpeed() > kMovingSqrSpeed;
}

void Attacker::SetTrailActive(bool active) const {
    // Enemies have no visible weapon; early in creation the character is not known yet.
    const character::Character* c = _character.Get();
    if (!c) return;
    const weapons::WeaponManager* holder = c->WeaponManager().Get();
    if (!holder) return;
    const weapons::Weapon* weapon = holder->Weapon().Get();
    if (!weapon) return;
    if (platform::SceneObject* trail = weapon->Trail.Get()) trail->SetActive(active);
}

void Attacker::ClearAim() const {
    if (AimManager* aim = _aimManager.Get()) aim->SetCurrentTarget({});
}

// A pass has no wait inside it, so the whole list is handled in one go. With A, B and C in range,
// each is armed in turn and a release frame after the pass hits only C, the last one armed.
platform::Routine Attacker::AttackLoop() {
    while (true) {
        // Walk by index: a disabled entry is removed and the one after it is visited next.
        for (size_t i = 0; i < _attackables.size();) {
            Ref<IAttackable> entry = _attackables[i];
            IAttackable* target = entry.Get();
            // While the actor moves, entries are skipped before the disabled test, so a disabled
            // one stays listed until a pass made standing still.
            if (!target || CharacterMoving()) {
                ++i;
                continue;
            }
            if (target->WasDisabled()) {
                ClearAim();
                _attackables.erase(_attackables.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (AimManager* aim = _aimManager.Get()) aim->SetCurrentTarget(Ref<platform::Transform>(&target->Transform()));
            if (_attack) {
                if (dynamic_cast<LongRangeAttack*>(_attack.get())) {
                    // Turn the model about the vertical axis only.
                    if (GetTransform().ChildCount() > 0) {
                        platform::Transform* model = GetTransform().GetChild(0);
                        const glm::vec3 at = target->Position();
                        // The target's height is replaced by the model's own, so the model does
                        // not tilt: for a target at (3, 5, 0) and a model at height 1, it looks at
                        // (3, 1, 0).
                        model->LookAt(glm::vec3(at.x, model->Position().y, at.z), {0, 1, 0});
                    }
                }
                _attack->ApplyTo(entry, _damage);
            }
            // The animation starts after arming because its release frame raises Throw, which
            // delivers whatever is armed at that moment.
            if (character::Character* c = _character.Get()) {
                if (character::AnimationManager* anim = c->AnimationManager().Get()) anim->Attack(_attackAnimationId);
            }
            ++i;
        }
        // The cooldown is read again on each pass, so a new weapon's value counts from the next
        // wait. An empty list waits too: with a cooldown of 2, a target entering just after a pass
        // is first attacked almost 2 seconds later.
        co_await platform::WaitSeconds{_attackCooldown};
    }
}

}  // namespace lootvale::core::character::attacks

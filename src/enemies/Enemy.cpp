/*
 * Binds an enemy to its companion components and plays its death in two stages. Initialize looks
 * the companions up once and logs those that are absent; the later methods check each handle
 * again, so an absent one skips its own step and the rest still runs. Death acts at once and
 * schedules Disable, which hides the object last.
 */
#include "enemies/Enemy.h"

#include "characters/Vitality.h"
#include "combat/Attacker.h"
#include "combat/EnemyWeaponManager.h"
#include "dungeons/DungeonProgress.h"
#include "items/EnemyLootDropper.h"
#include "platform/CameraShake.h"
#include "platform/Log.h"
#include "platform/ParticleEffect.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"

namespace lootvale::core::enemies {

namespace {
void RequireCompanion(bool present, const platform::SceneObject& o, const char* what) {
    if (!present) platform::Log::Error(o.Path() + ": Enemy needs " + what + " on the same object");
}
}  // namespace

void Enemy::Initialize() {
    Character::Initialize();
    _impulseSource = GetComponent<platform::ImpulseSource>();
    _enemyLootDropper = GetComponent<containers::EnemyLootDropper>();
    // The holder goes into the base class through its setter, which is why the check below reads
    // it back with WeaponManager().
    SetWeaponManager(GetComponent<weapons::EnemyWeaponManager>());
    RequireCompanion(bool(_impulseSource), Object(), "an ImpulseSource");
    RequireCompanion(bool(_enemyLootDropper), Object(), "an EnemyLootDropper");
    RequireCompanion(bool(WeaponManager()), Object(), "an EnemyWeaponManager");
}

void Enemy::Death() {
    Character::Death();
    if (auto* dropper = _enemyLootDropper.Get()) dropper->Drop();
    if (auto* attacker = _attacker.Get()) attacker->StopLooking();
    // The delayed call finds its target by text, so this string must match the method name given
    // in RegisterEnemyTypes.
    Invoke("Disable", _disableTime);
    // The count drops now, at death, not when the body disappears.
    if (auto* progress = dungeons::DungeonProgress::Instance.Get()) progress->RemoveEnemy(platform::Ref<Enemy>(this));
}

void Enemy::Disable() {
    if (auto* impulse = _impulseSource.Get()) impulse->GenerateImpulse();
    if (auto* fx = _deadParticle.Get()) {
        // Out from under the enemy, placed where it is, so it stays visible once the enemy is hidden.
        fx->GetTransform().SetParent(GetTransform().Parent(), true);
        fx->Play();
    }
    Object().SetActive(false);
}

glm::vec3 Enemy::Position() const { return GetTransform().Position(); }

platform::Transform& Enemy::Transform() const { return GetTransform(); }

// An enemy whose Vitality is absent also counts as disabled, so callers need no separate check for
// it.
bool Enemy::WasDisabled() const {
    auto* vitality = Vitality().Get();
    return !vitality || !vitality->IsAlive();
}

}  // namespace lootvale::core::enemies

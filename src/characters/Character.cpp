/*
 * Ties an actor's companions together from creation to death. OnCreate lets the subclass
 * initialise, fetches the companions and subscribes to the Vitality's Death event. A blow enters
 * through GetAttack and lowers the health; when that raises Death, Parameters_OnDeath calls the
 * virtual Death, so a subclass can add its own ending. The companions are held as references that
 * may be empty, so each use checks them first.
 */
#include "characters/Character.h"

#include "characters/AnimationManager.h"
#include "characters/MovementsManager.h"
#include "characters/Vitality.h"
#include "combat/Attacker.h"
#include "platform/Log.h"
#include "platform/ParticleEffect.h"
#include "platform/SceneObject.h"

namespace lootvale::core::character {

namespace {
// Strictly greater: a squared speed of exactly this is standing.
constexpr float kRunThreshold = 0.1f;

// Only logs: creation goes on without the companion, and the methods below skip whatever is
// absent.
void RequireCompanion(bool present, const platform::SceneObject& o, const char* what) {
    if (!present) platform::Log::Error(o.Path() + ": Character needs " + what + " on the same object");
}
}  // namespace

void Character::OnCreate() {
    // The subclass fetches its own companions first; it must not use the ones fetched below.
    Initialize();

    _movementsManager = GetComponent<character::MovementsManager>();
    _animationManager = GetComponent<character::AnimationManager>();
    _vitality = GetComponent<character::Vitality>();
    _attacker = GetComponent<attacks::Attacker>();
    RequireCompanion(bool(_movementsManager), Object(), "MovementsManager");
    RequireCompanion(bool(_animationManager), Object(), "AnimationManager");
    RequireCompanion(bool(_vitality), Object(), "Vitality");
    RequireCompanion(bool(_attacker), Object(), "Attacker");

    if (auto* v = _vitality.Get()) {
        v->Death.Add(this, &Character::Parameters_OnDeath);
        // Remembered apart from _vitality because SetVitality can replace that one later, while
        // the subscription stays on the Vitality found here.
        _followed = _vitality;
    }
}

void Character::OnDestroy() {
    if (auto* v = _followed.Get()) v->Death.Remove(this, &Character::Parameters_OnDeath);
    _followed.Reset();
}

void Character::OnUpdate() {
    auto* vitality = _vitality.Get();
    auto* animation = _animationManager.Get();
    auto* movement = _movementsManager.Get();
    // A dead actor's run flag is left as it was, so nothing here disturbs the death animation.
    if (!vitality || !vitality->IsAlive() || !animation || !movement) return;
    // The speed is squared, so running starts at about 0.32 units per second (0.32 * 0.32 =
    // 0.1024).
    animation->SetRunning(movement->SqrSpeed() > kRunThreshold);
}

// The event is bound to this plain method, which forwards to the virtual Death and so reaches the
// override.
void Character::Parameters_OnDeath() { Death(); }

void Character::Death() {
    if (auto* attacker = _attacker.Get()) {
        attacker->StopListener();
        attacker->StopAttack();
    }
    if (auto* movement = _movementsManager.Get()) movement->SetMovingAble(false);
    if (auto* animation = _animationManager.Get()) animation->Death();
}

void Character::GetAttack(int damage) {
    if (auto* fx = _damageFx.Get()) fx->Play();
    if (auto* animation = _animationManager.Get()) animation->Impact();
    // Comes last because a fatal blow runs Death inside this call; the impact trigger is then
    // already set before the death trigger.
    if (auto* vitality = _vitality.Get()) vitality->SetHealthDamage(damage);
}

float Character::AttackRange() const {
    auto* attacker = _attacker.Get();
    return attacker ? attacker->HandleRadius() : 0.0f;
}

}  // namespace lootvale::core::character

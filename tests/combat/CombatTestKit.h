#pragma once
// Small pieces shared by the combat tests: a target that records the hits it takes, a minimal
// fighting character, and the scene text of an actor with all its companions.

#include <string>

#include <glm/vec3.hpp>

#include "characters/Character.h"
#include "characters/MovementsManager.h"
#include "characters/Vitality.h"
#include "combat/IAttackable.h"
#include "combat/WeaponManager.h"
#include "platform/Component.h"
#include "platform/Reflection.h"
#include "platform/Transform.h"

namespace lootvale::core::testkit {

class TargetDummy : public platform::Component, public interfaces::IAttackable {
public:
    int hits = 0;
    int damageTaken = 0;
    bool disabled = false;

    glm::vec3 Position() const override { return GetTransform().Position(); }
    platform::Transform& Transform() const override { return GetTransform(); }
    bool WasDisabled() const override { return disabled; }
    void GetAttack(int damage) override {
        ++hits;
        damageTaken += damage;
    }
};

// The smallest attackable Character: its weapon holder is whatever WeaponManager sits beside it.
class TestFighter : public character::Character, public interfaces::IAttackable {
public:
    int deaths = 0;

    void Initialize() override { SetWeaponManager(GetComponent<weapons::WeaponManager>()); }
    void Death() override {
        Character::Death();
        ++deaths;
    }
    glm::vec3 Position() const override { return GetTransform().Position(); }
    platform::Transform& Transform() const override { return GetTransform(); }
    bool WasDisabled() const override {
        auto* v = Vitality().Get();
        return !v || !v->IsAlive();
    }
    void GetAttack(int damage) override { Character::GetAttack(damage); }
};

// Moves its character every frame by `direction` (per second, before speed); with `zigzag` the
// direction flips every frame, so the actor runs on the spot.
class Walker : public platform::Component {
public:
    glm::vec3 direction{0, 0, 0};
    bool zigzag = false;
    void OnUpdate() override;

private:
    int _frame = 0;
};

inline void Walker::OnUpdate() {
    auto mover = GetComponent<character::MovementsManager>();
    if (!mover) return;
    glm::vec3 d = direction;
    if (zigzag && (_frame++ % 2)) d = -d;
    mover->Move(d * (1.0f / 60.0f));
}

inline void RegisterTestKit() {
    using platform::TypeRegistry;
    TypeRegistry::Component<TargetDummy>("TargetDummy").Field("disabled", &TargetDummy::disabled);
    TypeRegistry::Component<TestFighter, character::Character>("TestFighter");
    TypeRegistry::Component<Walker>("Walker").Field("direction", &Walker::direction).Field("zigzag", &Walker::zigzag);
}

struct FighterSpec {
    std::string name = "Hero";
    int layer = 1;
    glm::vec3 position{0, 0, 0};
    std::string weapon = "Weapons/Sword";  // a WeaponTemplate resource; empty: none
    unsigned mask = 1;                     // layers it attacks
    int health = 2;
    std::string attackerExtra;             // more Attacker fields: ", \"_rotateToTarget\": true"
    std::string extraComponents;           // more components: ", {...}"
    std::string modelExtra;                // more model components
    std::string animator;                  // an AnimatorController resource for the model, or none
    std::string extraChildren;             // more children: ", {...}"
    std::string character = "TestFighter"; // the Character component ("Player" for the hero)
    std::string characterExtra;            // its fields: ", \"_disableTime\": 1"
    bool isPlayer = false;                 // the Vitality reads the stored player health
};

// An actor: body, movement, animation, health, character, weapon holder and attacker, with a
// model child carrying the launcher (and the animator) and a gunpoint under the model. The
// character and the holder come before the attacker so that the attacker's first scan and pass,
// at its creation, already see the character's companions and the weapon's radius and attack.
inline std::string Fighter(const FighterSpec& s) {
    auto num = [](float v) { return std::to_string(v); };
    std::string model = R"({"type": "AttackLauncher"})";
    if (!s.animator.empty()) model += R"(, {"type": "Animator", "_controller": ")" + s.animator + R"("})";
    model += s.modelExtra;
    return R"({"name": ")" + s.name + R"(", "layer": )" + std::to_string(s.layer) + R"(, "position": [)" +
           num(s.position.x) + ", " + num(s.position.y) + ", " + num(s.position.z) + R"(],
        "components": [
          {"type": "CharacterBody", "_radius": 0.3, "_height": 1.8, "_center": [0, 0.9, 0], "_collisionMask": 0},
          {"type": "MovementsManager"},
          {"type": "AnimationManager"},
          {"type": "Vitality", "_initializeHealth": )" +
           std::to_string(s.health) + (s.isPlayer ? R"(, "_isPlayer": true)" : "") + R"(},
          {"type": ")" + s.character + "\"" + s.characterExtra + R"(},
          {"type": "EnemyWeaponManager", "CurrentWeaponTemplate": )" +
           (s.weapon.empty() ? std::string("null") : "\"" + s.weapon + "\"") + R"(},
          {"type": "Attacker", "attackLauncher": "Model:AttackLauncher", "_gunpoint": "Model/Gun",
           "_objectsMask": )" +
           std::to_string(s.mask) + R"(, "_listenFrequency": 0.1, "_isListen": true)" + s.attackerExtra + R"(})" +
           s.extraComponents + R"(],
        "children": [{"name": "Model", "components": [)" +
           model + R"(], "children": [{"name": "Gun", "position": [0, 1, 0.5]}]})" + s.extraChildren + "]}";
}

}  // namespace lootvale::core::testkit

#pragma once
// An enemy with every companion it needs, for the enemy and dungeon tests. Content comes from
// LootContent (the "Target" layer, weapon templates "Weapons/W<id>", the dropped-item template and
// the coin asset).

#include <string>

#include <glm/vec3.hpp>

namespace lootvale::testing {

struct EnemySpec {
    std::string name = "Goblin";
    std::string kind = "MeleeEnemy";
    glm::vec3 position{0, 0, 0};
    float disableTime = 1.5f;
    int health = 2;
    float sight = 6;       // the mover's scan radius; below 0: no mover
    bool active = true;
    float speed = 2;
};

// Layer Default; the attacker and the mover look for layer "Target"; the attack range is the
// melee default of 3. Death drops two coins; the death effect is the child "DeadFx", 1 m up.
inline std::string EnemyObject(const EnemySpec& s = {}) {
    auto num = [](float v) { return std::to_string(v); };
    const std::string mover =
        s.sight < 0 ? "" : R"(, {"type": "EnemyMover", "_handleRadius": )" + num(s.sight) +
                               R"(, "_objectsMask": ["Target"], "_listenFrequency": 0.1, "_isListen": true})";
    return R"({"name": ")" + s.name + R"(", "active": )" + (s.active ? "true" : "false") + R"(, "position": [)" +
           num(s.position.x) + ", " + num(s.position.y) + ", " + num(s.position.z) + R"(],
        "components": [
          {"type": "CharacterBody", "_radius": 0.3, "_height": 1.8, "_center": [0, 0.9, 0], "_collisionMask": 0},
          {"type": "MovementsManager", "_speed": )" + num(s.speed) + R"(},
          {"type": "AnimationManager"},
          {"type": "Vitality", "_initializeHealth": )" + std::to_string(s.health) + R"(},
          {"type": ")" + s.kind + R"(", "_disableTime": )" + num(s.disableTime) + R"(, "_deadParticle": "DeadFx"},
          {"type": "EnemyWeaponManager", "CurrentWeaponTemplate": "Weapons/W0"},
          {"type": "Attacker", "attackLauncher": "Model:AttackLauncher", "_objectsMask": ["Target"],
           "_listenFrequency": 0.1, "_isListen": true, "_rotateToTarget": true},
          {"type": "EnemyLootDropper", "_baseItem": "Drops/Item",
           "dropDatas": [{"_items": ["Items/Base/Coin"], "_minItemsAmount": 1, "_maxItemsAmount": 1}]},
          {"type": "ImpulseSource"})" + mover + R"(],
        "children": [
          {"name": "Model", "components": [{"type": "Animator", "_controller": "Anim/Hero"}, {"type": "AttackLauncher"}]},
          {"name": "DeadFx", "position": [0, 1, 0],
           "components": [{"type": "ParticleEffect", "_playOnEnable": false, "_duration": 100}]}]})";
}

// Something the enemies see and chase: a plain collider on layer "Target".
inline std::string TargetObject(const std::string& name, glm::vec3 p) {
    return R"({"name": ")" + name + R"(", "layer": "Target", "position": [)" + std::to_string(p.x) + ", " +
           std::to_string(p.y) + ", " + std::to_string(p.z) +
           R"(], "components": [{"type": "SphereCollider", "_radius": 0.2}]})";
}

}  // namespace lootvale::testing

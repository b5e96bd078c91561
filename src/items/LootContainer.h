#pragma once
// A breakable container: attackable, it loses health per hit and, at zero or below, drops its
// loot, disables its collider (attackers then drop it) and hides its model (its first child).
// A hit after that drops the full loot again. Development key K makes every container drop once.

#include "combat/IAttackable.h"
#include "items/Container.h"
#include "items/ILootDropper.h"

namespace lootvale::platform {
class Collider;
}

namespace lootvale::core::containers {

class LootContainer : public Container, public interfaces::ILootDropper, public interfaces::IAttackable {
public:
    void OnCreate() override;
    void OnUpdate() override;

    void Drop() override { DropLoot(); }
    // At zero health or below: drop, disable the collider, hide the model. The object stays active.
    void CheckHealth();

    // IAttackable
    glm::vec3 Position() const override;
    platform::Transform& Transform() const override;
    // True once broken (the collider is disabled).
    bool WasDisabled() const override;
    void GetAttack(int damage) override;

    int Health() const { return _health; }

private:
    friend void lootvale::game::RegisterLootTypes();

    int _health = 3;
    platform::Ref<platform::Collider> _collider;
    platform::Ref<platform::SceneObject> _view;
};

}  // namespace lootvale::core::containers

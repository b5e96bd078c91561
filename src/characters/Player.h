#pragma once
// The hero: the single live player of a scene, reached as Player::Instance. Gives access to the
// wallet and the bag, forwards training upgrades, hides/shows the hero's model, and opens the
// lose screen when the hero dies. Enemies hit it through IAttackable.
//
// Companions besides the Character ones: Economy, Inventory, PlayersWeaponManager (and the
// InputManager that steers it).

#include <glm/vec3.hpp>

#include "characters/Character.h"
#include "combat/IAttackable.h"

namespace lootvale::core::player {

class Economy;
class Inventory;

class Player : public character::Character, public interfaces::IAttackable {
public:
    // The player that initialised last; never cleared, so it may name a player already gone.
    static platform::Ref<Player> Instance;

    void Initialize() override;
    void Death() override;

    // IAttackable
    glm::vec3 Position() const override;
    platform::Transform& Transform() const override;
    bool WasDisabled() const override;
    void GetAttack(int damage) override { Character::GetAttack(damage); }

    platform::Ref<player::Economy> Economy() const { return _economy; }
    void SetEconomy(platform::Ref<player::Economy> e) { _economy = e; }
    platform::Ref<player::Inventory> Inventory() const { return _inventory; }
    void SetInventory(platform::Ref<player::Inventory> i) { _inventory = i; }

    // One more bag slot.
    void UpgradeInventory();
    // One more health level, maximum and health point; nothing at the top level.
    void UpgradeHealth();
    // Does nothing: power upgrades have no effect in this game.
    void UpgradePower() {}
    // Hides / shows the hero's model; the hero still moves, detects and attacks while hidden.
    void DisableView();
    void EnableView();

private:
    platform::Ref<platform::Transform> _view;
    platform::Ref<player::Economy> _economy;
    platform::Ref<player::Inventory> _inventory;
};

}  // namespace lootvale::core::player

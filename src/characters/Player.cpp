/*
 * Adds the hero's own parts to Character: the shared Instance, the model, the weapon manager, the
 * wallet and the bag. Character::OnCreate calls Initialize, which fetches these before the base
 * companions exist. Upgrades are passed on to the bag or the Vitality and are skipped when that
 * companion is absent.
 */
#include "characters/Player.h"

#include "characters/Vitality.h"
#include "economy/Economy.h"
#include "economy/Inventory.h"
#include "equipment/PlayersWeaponManager.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "ui/UiManager.h"

namespace lootvale::core::player {

platform::Ref<Player> Player::Instance;

void Player::Initialize() {
    Character::Initialize();
    // Each new player takes over Instance, so after a scene change it names the latest one.
    Instance = platform::Ref<Player>(this);
    if (GetTransform().ChildCount() > 0)
        _view = platform::Ref<platform::Transform>(GetTransform().GetChild(0));
    SetWeaponManager(GetComponent<weapons::PlayersWeaponManager>());
    _economy = GetComponent<player::Economy>();
    _inventory = GetComponent<player::Inventory>();
}

void Player::Death() {
    // The base runs first, so attacks and movement have stopped before the lose screen opens.
    Character::Death();
    platform::Log::Warning("Player death");
    if (auto* ui = ui::UiManager::Instance.Get())
        ui->OpenPopup(ui::TypePopup::Lose, platform::Ref<Player>(this));
}

glm::vec3 Player::Position() const { return GetTransform().Position(); }

platform::Transform& Player::Transform() const { return GetTransform(); }

bool Player::WasDisabled() const {
    auto* vitality = Vitality().Get();
    // A player without a Vitality counts as disabled, just like a dead one.
    return !vitality || !vitality->IsAlive();
}

void Player::UpgradeInventory() {
    if (auto* bag = _inventory.Get()) bag->SetNewSize(1);
}

void Player::UpgradeHealth() {
    if (auto* vitality = Vitality().Get()) vitality->SetMaxHealth(1);
}

void Player::DisableView() {
    // Only the child object is switched off, so the components on the player's own object stay
    // active.
    if (auto* view = _view.Get()) view->Object().SetActive(false);
}

void Player::EnableView() {
    if (auto* view = _view.Get()) view->Object().SetActive(true);
}

}  // namespace lootvale::core::player

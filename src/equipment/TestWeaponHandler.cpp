/*
 * Polls four number keys each frame and equips the matching weapon through the
 * PlayersWeaponManager found at creation.
 */
#include "equipment/TestWeaponHandler.h"

#include "equipment/PlayersWeaponManager.h"
#include "platform/Input.h"
#include "platform/World.h"

namespace lootvale::core::weapons {

void TestWeaponHandler::OnCreate() { _playersWeaponManager = GetComponent<PlayersWeaponManager>(); }

void TestWeaponHandler::OnUpdate() {
    constexpr int kKeys[] = {platform::KeyCode::Alpha1, platform::KeyCode::Alpha2, platform::KeyCode::Alpha3,
                             platform::KeyCode::Alpha4};
    const platform::Input& input = GetWorld().GetInput();
    // The index is both key position and weapon id: Alpha3 is kKeys[2], so it selects weapon 2.
    for (int weaponId = 0; weaponId < 4; ++weaponId) {
        if (!input.GetKeyDown(kKeys[weaponId])) continue;
        if (auto* hand = _playersWeaponManager.Get()) hand->SetWeapon(weaponId, -1);
    }
}

}  // namespace lootvale::core::weapons

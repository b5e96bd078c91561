#pragma once
// The smithy: opens the craft screen, hands the view to its own camera (by switching the main
// virtual camera off) and hides the hero half a second later; closing the screen undoes both.
// While the screen is open it shows the model of the weapon that was just crafted.
//
// The craft screen calls, through Craft::Instance:
//   SetCraftedView(weaponId)  right after a successful craft;
//   DisableCraftedView()      when it closes.

#include <cstdint>
#include <optional>
#include <vector>

#include "buildings/Building.h"
#include "equipment/ItemViewContainer.h"
#include "platform/Handle.h"

namespace lootvale::platform {
class VirtualCamera;
}

namespace lootvale::core::buildings {

class Craft : public Building {
public:
    // Delay of the delayed call "DisablePlayer" after the screen opens.
    static constexpr float kDisablePlayerDelay = 0.5f;

    // The last smithy created; set at creation and never cleared.
    static platform::Ref<Craft> Instance;

    void OnCreate() override;

    // Opens typePopup, switches the main virtual camera off, hides the player 0.5 s later.
    void Interact() override;

    // Shows every weapon view whose ItemId is `id` and hides all others; the last match is
    // remembered. With no match every view is hidden and the remembered view stays as it was.
    void SetCraftedView(int32_t id);
    // Hides the remembered view, if any.
    void DisableCraftedView();
    // Hides the player's view; run as the delayed call "DisablePlayer".
    void DisablePlayer();

    // The view shown by the last SetCraftedView that found a match; empty before that.
    const std::optional<weapons::WeaponViewContainer>& CraftedView() const { return _weaponViewContainer; }
    const std::vector<weapons::WeaponViewContainer>& WeaponViewContainers() const {
        return _weaponViewContainers;
    }
    // For set-ups built in code.
    void SetWeaponViewContainers(std::vector<weapons::WeaponViewContainer> views) {
        _weaponViewContainers = std::move(views);
    }

private:
    friend void lootvale::game::RegisterBuildingTypes();

    platform::Ref<platform::VirtualCamera> _vcamera;  // the smithy's own camera; never touched here
    std::vector<weapons::WeaponViewContainer> _weaponViewContainers;
    // A copy: containers are plain values naming their view, so a copy hides the same object.
    std::optional<weapons::WeaponViewContainer> _weaponViewContainer;
};

}  // namespace lootvale::core::buildings

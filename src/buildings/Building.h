#pragma once
// Base of the village buildings: a sphere trigger volume around the building (the interaction
// area) opens the building's screen when something walks in. One entry is handled until the next
// exit of any collider; the area is switched on only one second after the first frame, so a player
// who starts inside it opens nothing during that second.

#include "buildings/IInteractable.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "ui/TypePopup.h"

namespace lootvale::game {
void RegisterBuildingTypes();
}
namespace lootvale::platform {
class SphereCollider;
}
namespace lootvale::core::player {
class Player;
}

namespace lootvale::core::buildings {

class Building : public platform::Component, public interfaces::IInteractable {
public:
    // Seconds after the first frame until the interaction area is switched on.
    static constexpr float kEnableAreaDelay = 1.0f;

    ~Building() override = 0;  // abstract: every building is one of the kinds

    // The screen this building opens (editor).
    ui::TypePopup typePopup = ui::TypePopup::Home;
    // The player who entered first; handed to the screen. Never replaced once set.
    platform::Ref<player::Player> player;

    // The base only logs "Interact with <object name>"; the kinds open their screens.
    void Interact() override;

    bool IsInteracted() const { return _isInteracted; }

    void OnFirstFrame() override;

    // Switches the interaction area on; the delayed call "EnableInteractArea".
    void EnableInteractArea();

protected:
    // Opens `type` through the UI manager with this building's player; nothing without a UI manager.
    void OpenPopup(ui::TypePopup type);

private:
    friend void lootvale::game::RegisterBuildingTypes();

    void TriggeredEnter(platform::Collider& other);
    void TriggeredExit(platform::Collider& other);

    bool _isInteracted = false;
    platform::Ref<platform::SphereCollider> _collider;
};

inline Building::~Building() = default;

}  // namespace lootvale::core::buildings

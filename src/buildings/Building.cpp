#include "buildings/Building.h"

#include "characters/Player.h"
#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/TriggerSubscription.h"
#include "ui/UiManager.h"

namespace lootvale::core::buildings {

void Building::Interact() { platform::Log::Info("Interact with " + Object().Name()); }

void Building::OnFirstFrame() {
    // Both subscriptions end with this component (and so with its object).
    platform::OnTriggerEnterWhere(
        *this, Object(), [this](platform::Collider&) { return !_isInteracted; },
        [this](platform::Collider& other) { TriggeredEnter(other); });
    platform::OnTriggerExitWhere(*this, Object(), nullptr,
                                 [this](platform::Collider& other) { TriggeredExit(other); });
    // The area is off in the scene, so a player who starts inside it opens nothing at once.
    Invoke("EnableInteractArea", kEnableAreaDelay);
}

void Building::EnableInteractArea() {
    platform::Collider* area = _collider.Get();
    if (!area) {
        platform::Log::Error("Building " + Object().Path() + ": _collider is null");
        return;
    }
    area->SetEnabled(true);
}

void Building::OpenPopup(ui::TypePopup type) {
    if (auto* ui = ui::UiManager::Instance.Get()) ui->OpenPopup(type, player);
}

void Building::TriggeredEnter(platform::Collider& other) {
    if (!player) player = other.Object().GetComponent<player::Player>();
    _isInteracted = true;
    Interact();
}

void Building::TriggeredExit(platform::Collider&) { _isInteracted = false; }

}  // namespace lootvale::core::buildings

#include "buildings/Craft.h"

#include "characters/Player.h"
#include "platform/VirtualCamera.h"
#include "presentation/MainVirtualCamera.h"

namespace lootvale::core::buildings {

platform::Ref<Craft> Craft::Instance;

void Craft::OnCreate() { Instance = this; }

void Craft::Interact() {
    OpenPopup(typePopup);
    if (auto* main = camera_blends::MainVirtualCamera::Instance.Get())
        if (auto* vcam = main->VirtualCamera().Get()) vcam->SetEnabled(false);
    // Hidden only once the camera has moved over to the smithy; the closing screen shows the
    // hero again, and the call runs even if the hero already walked out.
    Invoke("DisablePlayer", kDisablePlayerDelay);
}

void Craft::SetCraftedView(int32_t id) {
    for (const auto& container : _weaponViewContainers) {
        if (container.ItemId() == id) {
            _weaponViewContainer = container;
            container.Enable();
        } else {
            container.Disable();
        }
    }
}

void Craft::DisableCraftedView() {
    if (_weaponViewContainer) _weaponViewContainer->Disable();
}

void Craft::DisablePlayer() {
    if (auto* p = player.Get()) p->DisableView();
}

}  // namespace lootvale::core::buildings

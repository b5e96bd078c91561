#include "buildings/Cave.h"

#include "characters/Player.h"
#include "platform/Collider.h"
#include "platform/SceneObject.h"

namespace lootvale::core::buildings {

void Cave::Interact() { OpenPopup(ui::TypePopup::Dungeons); }

void Cave::OnTriggerEnter(platform::Collider& other) {
    // Runs before the building's own entry handler in the same contact, so on the first entry
    // the list opens once without a player and again with it; opening an open screen changes
    // nothing but handing it the player.
    if (other.Object().GetComponent<player::Player>()) Interact();
}

}  // namespace lootvale::core::buildings

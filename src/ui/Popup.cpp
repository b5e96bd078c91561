/*
 * Base opening and closing for popups; closing without a player just skips restoring the view.
 */
#include "ui/Popup.h"

#include "characters/Player.h"
#include "platform/SceneObject.h"

namespace lootvale::core::ui {

void Popup::Open() { Object().SetActive(true); }

void Popup::Close() {
    Object().SetActive(false);
    if (auto* p = player.Get()) p->EnableView();
}

}  // namespace lootvale::core::ui

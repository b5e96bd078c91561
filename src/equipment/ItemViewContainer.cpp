/*
 * Shows or hides an item's model by switching its scene object active; a missing one is skipped.
 */
#include "equipment/ItemViewContainer.h"

namespace lootvale::core::weapons {

void ItemViewContainer::Enable() const {
    if (auto* view = _view.Get()) view->SetActive(true);
}

void ItemViewContainer::Disable() const {
    if (auto* view = _view.Get()) view->SetActive(false);
}

}  // namespace lootvale::core::weapons

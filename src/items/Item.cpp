/*
 * Instantiates the item data's template as a child of the item and keeps a reference to it;
 * without data or a template it only logs a warning.
 */
#include "items/Item.h"

#include "platform/Content.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace lootvale::core::items {

void Item::LoadView() {
    if (!_itemData || !_itemData->view) {
        platform::Log::Warning(Object().Path() + ": item " + (_itemData ? "\"" + _itemData->Name() + "\"" : "without data") +
                               " has no view to show");
        return;
    }
    platform::SceneObject* view = GetWorld().Instantiate(*_itemData->view, &GetTransform());
    _view = platform::Ref<platform::SceneObject>(view);
}

}  // namespace lootvale::core::items

#pragma once
// Pairs a weapon id with the scene object that shows that item (set up per scene object).
// WeaponViewContainer is the kind used for the models in the hero's hand.

#include <cstdint>

#include "platform/Handle.h"
#include "platform/Reflection.h"
#include "platform/SceneObject.h"

namespace lootvale::game {
void RegisterWeaponViewTypes();
}

namespace lootvale::core::weapons {

class ItemViewContainer {
public:
    const platform::Ref<platform::SceneObject>& View() const { return _view; }
    // The weapon id the model belongs to (compared with WeaponTemplate ids).
    int32_t ItemId() const { return _itemId; }

    // Show / hide the model; nothing when it is missing.
    void Enable() const;
    void Disable() const;

    // For set-ups built in code.
    void Set(platform::Ref<platform::SceneObject> view, int32_t itemId) {
        _view = std::move(view);
        _itemId = itemId;
    }

private:
    friend void lootvale::game::RegisterWeaponViewTypes();
    platform::Ref<platform::SceneObject> _view;
    int32_t _itemId = 0;
};

class WeaponViewContainer : public ItemViewContainer {};

}  // namespace lootvale::core::weapons

// Read and written through their registered fields (ItemViewContainer's are private).
namespace lootvale::platform {
template <>
struct FieldCodec<core::weapons::ItemViewContainer> : RecordCodec<core::weapons::ItemViewContainer> {};
template <>
struct FieldCodec<core::weapons::WeaponViewContainer> : RecordCodec<core::weapons::WeaponViewContainer> {};
}  // namespace lootvale::platform

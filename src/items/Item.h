#pragma once
// A dropped item in the world: what it is (its item data) and its visible look.

#include <memory>
#include <string>

#include "items/ItemData.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/SceneObject.h"

namespace lootvale::game {
void RegisterLootTypes();
}

namespace lootvale::core::items {

class Item : public platform::Component {
public:
    ~Item() override = 0;

    // Set in the editor or by the dropper that creates the item.
    void SetItemData(std::shared_ptr<ItemData> itemData) { _itemData = std::move(itemData); }
    const std::shared_ptr<ItemData>& GetItemData() const { return _itemData; }
    // The item data's id and name; 0 and "" without item data.
    int32_t Id() const { return _itemData ? _itemData->id : 0; }
    std::string Name() const { return _itemData ? _itemData->Name() : std::string(); }
    const platform::Ref<platform::SceneObject>& View() const { return _view; }

    // Makes the item data's look a child of this item.
    virtual void LoadView();

protected:
    std::shared_ptr<ItemData> _itemData;
    platform::Ref<platform::SceneObject> _view;

private:
    friend void lootvale::game::RegisterLootTypes();
};

inline Item::~Item() = default;

}  // namespace lootvale::core::items

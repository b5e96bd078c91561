#pragma once
// The bag: the items the player carries, on the player's object. Entries are run-time copies of
// the item assets under "Items/Base/"; at most one is the equipped weapon. The slot count lives in
// stored settings ("InventoryCapacity"), the entries in the bag file (DataManager): the bag saves
// the file after every addition and at destruction (the files' writer thread does the writing),
// and reads it half a second after creation.
//
// Until that read has happened nothing may write the file, or the bag carried over from the last
// scene would be lost: additions made earlier are held back and applied right after the file's own
// entries, and saves before the read do nothing (see Loaded()).

#include <memory>
#include <utility>
#include <vector>

#include "items/BaseItemData.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

namespace lootvale::game {
void RegisterEconomyTypes();
}
namespace lootvale::core::weapons {
class PlayersWeaponManager;
}

namespace lootvale::core::player {

class Inventory : public platform::Component {
public:
    static constexpr const char* kCapacityKey = "InventoryCapacity";
    static constexpr int kDefaultCapacity = 2;
    static constexpr const char* _itemsPath = "Items/Base/";
    // The delayed load runs this long after creation.
    static constexpr float kLoadDelay = 0.5f;

    using Entry = std::shared_ptr<items::BaseItemData>;

    int MaxSize() const { return _maxSize; }
    int MaxCapacity() const { return _maxCapacity; }
    // The bag in the order entries were added. Read it; change it only through the operations below.
    const std::vector<Entry>& Items() const { return _items; }
    // The bag file has been read (or found unusable): from now on saves write the file.
    bool Loaded() const { return _loaded; }

    // Adds one entry of the kind `id` (a weaponId), equipped when `equip`, and saves the bag.
    // Refused silently when the bag is full or no asset has that weaponId. Before the bag file
    // has been read the addition is held back and applied after the file's entries.
    void AddItem(int id, bool equip);
    // Removes the first entry with that entry id, clearing its equipped flag first. Not saved.
    void RemoveItem(int id);
    // Removes that entry object (its flag untouched). Not saved.
    void RemoveItem(const Entry& item);
    // `amount` more slots while below the capacity; stores the new count.
    void SetNewSize(int amount);
    // Makes the entry with that entry id the equipped one; a negative id changes nothing.
    void SelectItem(int itemId);
    // Clears the equipped flag of the first equipped entry.
    void UnSelected();
    // A new entry made from an asset, with an entry id no other entry of this bag has.
    Entry CreateItemData(const items::BaseItemData& item, bool equip);
    // Fills the asset list once (sorted by id ascending, equal ids in load order).
    void LoadItems();
    // Reads the bag file and adds its entries; the equipped triple selects its weapon.
    void LoadInventory();
    // Writes the bag file (nothing before the file has been read).
    void SaveInventory();

    const std::vector<Entry>& ItemsWeaponsFromResources() const { return _itemsWeaponsFromResources; }

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    friend void lootvale::game::RegisterEconomyTypes();

    platform::Routine DelayedLoad();
    void Load();
    void ReadSlotCount();
    // True when the entry went in; saves the bag then unless `save` is false.
    bool AddNow(int id, bool equip, bool save = true);

    int _maxSize = kDefaultCapacity;
    int _maxCapacity = 5;
    std::vector<Entry> _items;
    std::vector<Entry> _itemsWeaponsFromResources;
    bool _itemsLoadTried = false;
    bool _slotCountRead = false;
    platform::Ref<weapons::PlayersWeaponManager> _weaponManager;

    bool _loaded = false;
    // Additions asked for before the bag file was read, in order.
    std::vector<std::pair<int, bool>> _heldBack;
    // A damaged bag file could not be kept aside: leave it alone for the rest of this bag's life.
    bool _saveBlocked = false;
};

}  // namespace lootvale::core::player

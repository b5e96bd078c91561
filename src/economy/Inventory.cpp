#include "economy/Inventory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "economy/DataManager.h"
#include "equipment/PlayersWeaponManager.h"
#include "platform/Content.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/World.h"

namespace lootvale::core::player {

using items::BaseItemData;

void Inventory::OnCreate() {
    platform::Log::Info(GetWorld().GetFiles().PersistentDataPath());
    StartRoutine(DelayedLoad());
}

void Inventory::OnFirstFrame() {
    LoadItems();
    ReadSlotCount();
    _items.reserve(static_cast<size_t>(std::max(_maxCapacity, 0)));
}

void Inventory::ReadSlotCount() {
    _slotCountRead = true;
    int stored = GetWorld().GetSettings().GetInt(kCapacityKey, kDefaultCapacity);
    // The stored count comes from outside the program: keep it within what this bag can hold.
    const int lowest = std::min(kDefaultCapacity, _maxCapacity);
    if (stored < lowest || stored > _maxCapacity) {
        const int used = std::clamp(stored, lowest, std::max(lowest, _maxCapacity));
        platform::Log::Warning(std::string("Stored ") + kCapacityKey + " " + std::to_string(stored) +
                               " is outside " + std::to_string(lowest) + ".." + std::to_string(_maxCapacity) +
                               "; the bag uses " + std::to_string(used) + " slots");
        stored = used;
    }
    _maxSize = stored;
}

void Inventory::OnDestroy() {
    if (!_loaded) {
        // Gone before the delayed load: an unread bag file must not be replaced by this empty bag.
        // Only additions held back since creation make a write worth it, after reading the file.
        if (_heldBack.empty()) return;
        Load();
    }
    SaveInventory();
}

platform::Routine Inventory::DelayedLoad() {
    co_await platform::WaitSeconds{kLoadDelay};
    _weaponManager = GetComponent<weapons::PlayersWeaponManager>();
    if (!_weaponManager) platform::Log::Error("Inventory: no PlayersWeaponManager on " + Object().Path());
    Load();
}

void Inventory::Load() {
    // Loading without a first frame (destroyed or disabled early) must still respect the stored
    // slot count, or the file's later entries would be dropped at the next save.
    if (!_slotCountRead) ReadSlotCount();
    const platform::Files& files = GetWorld().GetFiles();
    const bool exists = DataManager::IsExistsData(files);
    platform::Log::Info(exists ? "True" : "False");
    if (!exists) {
        DataManager::Init(files);
        // Only on a first start (or after starting over): read back what the disk took, so a bag
        // file that cannot be written shows as missing, as it will at the next start.
        DataManager::Flush(files);
    }
    LoadInventory();
}

void Inventory::LoadInventory() {
    const platform::Files& files = GetWorld().GetFiles();
    DataManager::LoadResult file = DataManager::LoadData(files);
    _loaded = true;
    if (file.damaged && !DataManager::KeepDamagedFile(files, file)) {
        _saveBlocked = true;
        platform::Log::Error("Inventory: the bag file is left untouched; changes to the bag are not saved");
    }
    // The file's entries and the held-back additions go in first and are saved once: saving after
    // each would put every partial bag on disk in turn, and a crash part way would leave one there.
    bool added = false;
    if (file.data) {
        for (const Vector3Int& t : file.data->Inventory) {
            added |= AddNow(t.x, t.z == 1, false);
            // Selected even when the addition was refused (a full bag still arms the weapon).
            if (t.z == 1)
                if (auto* hand = _weaponManager.Get()) hand->SetWeapon(t.x, -1);
        }
    }

    auto heldBack = std::move(_heldBack);
    _heldBack.clear();
    int equippedKind = -1;
    bool equippedAdded = false;
    for (auto [id, equip] : heldBack) {
        const bool took = AddNow(id, equip, false);
        added |= took;
        if (equip && took) {
            equippedKind = id;
            equippedAdded = true;
        }
    }
    if (added) SaveInventory();
    // An early equipping addition outranks the file's equipped entry: keep the hand in step with the bag.
    if (equippedAdded)
        if (auto* hand = _weaponManager.Get()) hand->SetWeapon(equippedKind, -1);
}

void Inventory::AddItem(int id, bool equip) {
    if (!_loaded) {
        _heldBack.emplace_back(id, equip);
        return;
    }
    AddNow(id, equip);
}

bool Inventory::AddNow(int id, bool equip, bool save) {
    if (static_cast<int>(_items.size()) >= _maxSize) return false;
    LoadItems();
    auto asset = std::find_if(_itemsWeaponsFromResources.begin(), _itemsWeaponsFromResources.end(),
                              [id](const Entry& a) { return a && a->weaponId == id; });
    if (asset == _itemsWeaponsFromResources.end()) return false;
    if (equip) UnSelected();
    _items.push_back(CreateItemData(**asset, equip));
    if (save) SaveInventory();
    return true;
}

void Inventory::RemoveItem(int id) {
    for (auto it = _items.begin(); it != _items.end(); ++it) {
        if ((*it)->id != id) continue;
        (*it)->isEquipped = false;
        _items.erase(it);
        return;
    }
}

void Inventory::RemoveItem(const Entry& item) {
    auto it = std::find(_items.begin(), _items.end(), item);
    if (it != _items.end()) _items.erase(it);
}

void Inventory::SetNewSize(int amount) {
    if (_maxSize >= _maxCapacity) return;
    _maxSize += amount;
    GetWorld().GetSettings().SetInt(kCapacityKey, _maxSize);
}

void Inventory::SelectItem(int itemId) {
    if (itemId < 0) return;
    UnSelected();
    for (const Entry& e : _items) {
        if (e->id == itemId) {
            e->isEquipped = true;
            return;
        }
    }
}

void Inventory::UnSelected() {
    for (const Entry& e : _items) {
        if (e->isEquipped) {
            e->isEquipped = false;
            return;
        }
    }
}

Inventory::Entry Inventory::CreateItemData(const BaseItemData& item, bool equip) {
    // Entry ids name entries within this bag only (they are never saved). A clash with an entry
    // already here would make removal and selection hit the wrong one, so draw again then.
    constexpr int kAttempts = 64;
    int32_t entryId = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int r = platform::Random::Range(1000, 100000);
        const std::string text = std::to_string(item.id) + std::to_string(r);
        const auto hash = static_cast<int32_t>(platform::NameHash(text));
        // abs(INT32_MIN) does not exist as an int32: that one hash maps to the largest id.
        entryId = hash == INT32_MIN ? INT32_MAX : std::abs(hash);
        const bool taken =
            std::any_of(_items.begin(), _items.end(), [entryId](const Entry& e) { return e->id == entryId; });
        if (!taken) break;
    }
    return item.MakeBagCopy(entryId, equip);
}

void Inventory::LoadItems() {
    if (!_itemsWeaponsFromResources.empty() || _itemsLoadTried) return;
    _itemsLoadTried = true;
    platform::Content* content = GetWorld().GetContent();
    if (!content) {
        platform::Log::Error(std::string("Inventory: no content to load \"") + _itemsPath + "\" from");
        return;
    }
    try {
        auto assets = content->LoadAll<BaseItemData>(_itemsPath);
        std::stable_sort(assets.begin(), assets.end(),
                         [](const Entry& a, const Entry& b) { return a->id < b->id; });
        _itemsWeaponsFromResources = std::move(assets);
    } catch (const platform::ContentError& e) {
        platform::Log::Error(std::string("Inventory: ") + e.what());
    }
}

void Inventory::SaveInventory() {
    if (!_loaded || _saveBlocked) return;
    DataObject data;
    data.Inventory.reserve(_items.size());
    for (const Entry& e : _items) data.Inventory.push_back(Vector3Int{e->origId, 0, e->isEquipped ? 1 : 0});
    // The whole bag is written each time, so the next change (or leaving the scene) retries a failed
    // save. The writer thread reports the outcome; it keeps whether the last save failed, since this
    // bag may be gone by then.
    DataManager::SaveData(GetWorld().GetFiles(), data, [](bool stored, bool failedBefore) {
        if (!stored && !failedBefore)
            platform::Log::Error("Inventory: the bag could not be saved; the last saved bag stays and this one is "
                                 "saved again with the next change");
        else if (stored && failedBefore)
            platform::Log::Info("Inventory: the bag is saved again");
    });
}

}  // namespace lootvale::core::player

#include "dungeons/DungeonManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "characters/Player.h"
#include "economy/Economy.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/World.h"
#include "showcase/SdkManager.h"
#include "ui/UiManager.h"

namespace lootvale::core::dungeons {

platform::Ref<DungeonManager> DungeonManager::Instance;

namespace {
// Each price plus half of it, rounded down. Held at the int range rather than overflowing into a
// negative (free) price after some fifty openings.
int GrownCost(int cost) {
    const int64_t next = static_cast<int64_t>(cost) + cost / 2;
    return static_cast<int>(std::min<int64_t>(next, std::numeric_limits<int>::max()));
}
}  // namespace

void DungeonManager::OnCreate() {
    InitializeLogic();
    if (!Instance) {
        Instance = platform::Ref<DungeonManager>(this);
        GetWorld().KeepAcrossLoads(Object());
    }
}

void DungeonManager::InitializeLogic() {
    _dungeonCost = ReadStoredCost();
    if (IsDungeon()) {
        // A dungeon keeps whatever current dungeon the manager already has.
        Invoke("VillageBtnEnable", kVillageButtonDelay);
        return;
    }
    if (auto* ui = ui::UiManager::Instance.Get()) ui->DisableVillageButton();
    LoadCurrentDungeon();
}

int DungeonManager::ReadStoredCost() const {
    const int stored = GetWorld().GetSettings().GetInt(kDungeonCostKey, kDefaultDungeonCost);
    if (stored >= 1) return stored;
    // A price below 1 would never grow again and open every dungeon for free. The stored value is
    // left as it is; the next opening stores a sound one.
    platform::Log::Warning("Stored \"" + std::string(kDungeonCostKey) + "\" is " + std::to_string(stored) +
                           ", not a price; using " + std::to_string(kDefaultDungeonCost));
    return kDefaultDungeonCost;
}

std::optional<DungeonData> DungeonManager::GetDungeonById(int id) const {
    std::optional<DungeonData> found;
    for (const DungeonData& d : _dungeonDatas)
        if (d.Id == id) found = d;
    return found;
}

void DungeonManager::LoadCurrentDungeon() {
    const int id = GetWorld().GetSettings().GetInt(kCurrentDungeonKey, 0);
    _currentUnlocked = GetDungeonById(id);
    if (_currentUnlocked) return;
    if (_dungeonDatas.empty()) {
        platform::Log::Error(Object().Path() + ": DungeonManager._dungeonDatas is empty; there is no dungeon to enter");
        return;
    }
    // The list no longer holds the stored dungeon (the content changed): start the chain again
    // rather than leave the screens without a dungeon. The stored id stays until the next opening.
    _currentUnlocked = GetDungeonById(0);
    if (!_currentUnlocked) _currentUnlocked = _dungeonDatas.front();
    platform::Log::Warning("Stored \"" + std::string(kCurrentDungeonKey) + "\" " + std::to_string(id) +
                           " is not in the dungeon list; the current dungeon is " + std::to_string(_currentUnlocked->Id));
}

std::optional<DungeonData> DungeonManager::NextDungeon() const {
    if (!_currentUnlocked) return std::nullopt;
    int k = _currentUnlocked->Id + 1;
    if (k >= static_cast<int>(_dungeonDatas.size())) k = 0;
    return GetDungeonById(k);
}

std::optional<std::string> DungeonManager::CurrentDungeonName() const {
    if (!_currentUnlocked) return std::nullopt;
    return _currentUnlocked->Name;
}

std::optional<std::string> DungeonManager::NextDungeonName() const {
    auto next = NextDungeon();
    if (!next) return std::nullopt;
    return next->Name;
}

int DungeonManager::DungeonNumber() const { return _currentUnlocked ? _currentUnlocked->Id + 1 : 0; }

bool DungeonManager::BuyNewDungeon() {
    platform::Log::Info("Try spend diamonds");
    player::Player* player = player::Player::Instance.Get();
    player::Economy* wallet = player ? player->Economy().Get() : nullptr;
    if (!wallet || wallet->Diamonds() < _dungeonCost) return false;
    // Checked before paying: diamonds must not go for a dungeon that cannot open.
    if (!NextDungeon()) {
        platform::Log::Error(Object().Path() + ": no next dungeon to open; nothing bought");
        return false;
    }
    wallet->DecDiamonds(_dungeonCost);
    OpenNewDungeon(true);
    return true;
}

void DungeonManager::OpenNewDungeon(bool goTo) {
    platform::Log::Info("Open dungeon");
    auto next = NextDungeon();
    if (!next) {
        platform::Log::Error(Object().Path() + (_currentUnlocked
                                                    ? ": the dungeon list has no entry after id " +
                                                          std::to_string(_currentUnlocked->Id) + "; nothing opened"
                                                    : std::string(": there is no current dungeon; nothing opened")));
        return;
    }
    _currentUnlocked = next;
    platform::Settings& settings = GetWorld().GetSettings();
    _dungeonCost = GrownCost(_dungeonCost);
    settings.SetInt(kDungeonCostKey, _dungeonCost);
    settings.SetInt(kCurrentDungeonKey, _currentUnlocked->Id);
    if (goTo) GoToDungeon();
}

void DungeonManager::GoToDungeon() {
    if (!_currentUnlocked) {
        platform::Log::Error(Object().Path() + ": there is no current dungeon to go to");
        return;
    }
    // A scene that is not in the build list loads nothing (the engine logs it): no level started.
    if (!GetWorld().LoadScene(_currentUnlocked->SceneName)) return;
    if (auto* sdk = SdkManager::Instance.Get()) sdk->LevelStart(_currentUnlocked->Id + 1);
}

bool DungeonManager::IsDungeon() const { return GetWorld().ActiveSceneBuildIndex() > 0; }

void DungeonManager::ToVillage() { GetWorld().LoadScene(_villageName); }

void DungeonManager::VillageBtnEnable() {
    platform::Log::Info("VillageBtnEnable");
    if (auto* ui = ui::UiManager::Instance.Get()) ui->EnableVillageButton();
    if (Instance.Get() != this) GetWorld().Destroy(Object());
}

void DungeonManager::ReportLevelEnd(bool isWin) {
    platform::Ref<player::Player> player = player::Player::Instance;
    if (player && _levelEndReportedFor == player) return;
    _levelEndReportedFor = player;
    if (auto* sdk = SdkManager::Instance.Get()) sdk->LevelEnd(DungeonNumber(), isWin);
}

}  // namespace lootvale::core::dungeons

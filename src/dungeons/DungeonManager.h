#pragma once
// The endless chain of dungeons: which one is current, what the next one costs in diamonds, and
// the moves between the village (build index 0) and the dungeon scenes. Current dungeon and price
// change only in OpenNewDungeon and are stored at once ("CurrentDungeon", "DungeonCost").
//
// The first manager becomes Instance and is kept across scene loads. Every later one reads the
// stored price; in the village it also hides the village button, reads the current dungeon and
// then stays passive; in a dungeon it shows the village button 0.3 s after the scene starts and
// then removes itself.

#include <optional>
#include <string>
#include <vector>

#include "dungeons/DungeonData.h"
#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterDungeonTypes();
}
namespace lootvale::core::player {
class Player;
}

namespace lootvale::core::dungeons {

class DungeonManager : public platform::Component {
public:
    static constexpr const char* kDungeonCostKey = "DungeonCost";
    static constexpr const char* kCurrentDungeonKey = "CurrentDungeon";
    static constexpr int kDefaultDungeonCost = 10;
    static constexpr float kVillageButtonDelay = 0.3f;

    // The live manager that survives scene loads; set by the first one, never cleared.
    static platform::Ref<DungeonManager> Instance;

    void OnCreate() override;

    // The current dungeon's name; none without a current dungeon.
    std::optional<std::string> CurrentDungeonName() const;
    // The name of the dungeon after the current one (the first after the last); none when the
    // list has no entry with that id or there is no current dungeon.
    std::optional<std::string> NextDungeonName() const;
    // The current dungeon's id + 1: the level number of titles and analytics (0 without one).
    int DungeonNumber() const;
    int Cost() const { return _dungeonCost; }
    const std::optional<DungeonData>& CurrentUnlocked() const { return _currentUnlocked; }
    const std::vector<DungeonData>& DungeonDatas() const { return _dungeonDatas; }

    // The last entry of the list with this id; none when there is none.
    std::optional<DungeonData> GetDungeonById(int id) const;
    // Current dungeon = the entry of the stored id. An id the list no longer holds starts the chain
    // again at id 0 (or the first entry), with a warning; the stored id is left as it is.
    void LoadCurrentDungeon();
    // Pays the price and opens (and enters) the next dungeon. False, with nothing changed, when
    // the wallet holds fewer diamonds than the price (an equal amount pays) or there is no player
    // or no next dungeon.
    bool BuyNewDungeon();
    // The next dungeon becomes current, the price grows by half (rounded down), both are stored;
    // with goTo the dungeon's scene loads. Nothing but an error line when there is no next dungeon.
    void OpenNewDungeon(bool goTo);
    // Requests the current dungeon's scene, then reports the level's start.
    void GoToDungeon();
    // The active scene is a dungeon (build index above 0).
    bool IsDungeon() const;
    // Requests the village scene. Reports nothing: the callers report the level's end.
    void ToVillage();
    // Run by name as a delayed call: shows the village button; a manager that is not Instance
    // then removes its own object.
    void VillageBtnEnable();

    // Reports the end of the current level to the analytics (level number DungeonNumber()), at
    // most once for each scene's player: a player who dies while leaving, or after winning,
    // does not end the same run twice.
    void ReportLevelEnd(bool isWin);

private:
    friend void lootvale::game::RegisterDungeonTypes();

    void InitializeLogic();
    int ReadStoredCost() const;
    std::optional<DungeonData> NextDungeon() const;

    int _dungeonCost = kDefaultDungeonCost;
    std::string _villageName;
    std::vector<DungeonData> _dungeonDatas;
    std::optional<DungeonData> _currentUnlocked;
    platform::Ref<player::Player> _levelEndReportedFor;
};

}  // namespace lootvale::core::dungeons

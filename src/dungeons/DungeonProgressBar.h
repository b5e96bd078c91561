#pragma once
// The dungeon's progress on the HUD: the bar's fill is the share of enemies killed, the label the
// number still alive. It follows the running dungeon's progress from each time it is shown.

#include "platform/Event.h"
#include "platform/Handle.h"
#include "ui/UiProgressBar.h"

namespace lootvale::game {
void RegisterDungeonTypes();
}
namespace lootvale::platform {
class Text;
}

namespace lootvale::core::dungeons {

class DungeonProgress;

class DungeonProgressBar : public ui::UiProgressBar {
public:
    // Shows the number of enemies still alive.
    platform::Ref<platform::Text> text;

    // Nothing: the bar shows progress through its image, not a fill area.
    void OnCreate() override {}
    // Without a running dungeon, nothing. Otherwise logs "Load progress", takes the progress and
    // its total, shows the current count and follows every change (at most once per frame).
    void OnEnable() override;

    // Logs "count/total", fills the bar to 1 - count / total, shows count on the label.
    void OnSetPercent(int count);

    int AllEnemiesAmount() const { return _allEnemiesAmount; }

private:
    friend void lootvale::game::RegisterDungeonTypes();

    platform::Ref<DungeonProgress> _dungeonProgress;
    int _allEnemiesAmount = 0;
    // One subscription at a time: showing the bar again replaces it instead of adding another.
    platform::Connection _countChanged;
};

}  // namespace lootvale::core::dungeons

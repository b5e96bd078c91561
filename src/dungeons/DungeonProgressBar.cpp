#include "dungeons/DungeonProgressBar.h"

#include "dungeons/DungeonProgress.h"
#include "game/Format.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace lootvale::core::dungeons {

void DungeonProgressBar::OnEnable() {
    DungeonProgress* progress = DungeonProgress::Instance.Get();
    if (!progress) return;
    platform::Log::Info("Load progress");
    _dungeonProgress = platform::Ref<DungeonProgress>(progress);
    _allEnemiesAmount = progress->AllEnemies();
    // The handler holds a handle, not this bar, and the connection goes with the bar.
    platform::Ref<DungeonProgressBar> self(this);
    _countChanged = progress->enemies.ConnectCountChanged([self](int count) {
        if (DungeonProgressBar* bar = self.Get()) bar->OnSetPercent(count);
    });
    OnSetPercent(progress->enemies.Count());
}

void DungeonProgressBar::OnSetPercent(int count) {
    platform::Log::Info(game::Format("{0}/{1}", count, _allEnemiesAmount));
    // A dungeon without enemies is cleared from the start: full, rather than 0 / 0.
    const float percent =
        _allEnemiesAmount == 0 ? 1.0f : 1.0f - static_cast<float>(count) / static_cast<float>(_allEnemiesAmount);
    SetPercent(percent);
    if (auto* label = text.Get()) label->SetText(std::to_string(count));
}

}  // namespace lootvale::core::dungeons

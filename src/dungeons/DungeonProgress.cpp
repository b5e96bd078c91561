#include "dungeons/DungeonProgress.h"

#include "enemies/Enemy.h"
#include "platform/World.h"

namespace lootvale::core::dungeons {

platform::Ref<DungeonProgress> DungeonProgress::Instance;

void DungeonProgress::OnCreate() {
    Instance = platform::Ref<DungeonProgress>(this);
    for (const platform::Ref<enemies::Enemy>& enemy : GetWorld().FindAll<enemies::Enemy>()) enemies.Add(enemy);
    _allEnemies = enemies.Count();
    // The starting count is the baseline: only changes from it are reported to watchers.
    enemies.Poll();
    enemies.PollEachFrame(GetWorld());
}

void DungeonProgress::RemoveEnemy(const platform::Ref<enemies::Enemy>& enemy) { enemies.Remove(enemy); }

}  // namespace lootvale::core::dungeons

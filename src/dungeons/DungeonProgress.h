#pragma once
// The count of a dungeon's living enemies: every enemy active when the progress is created, less
// each that has died since. Once empty it stays empty (enemies appearing later are never counted).

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/ReactiveList.h"

namespace lootvale::core::enemies {
class Enemy;
}

namespace lootvale::core::dungeons {

class DungeonProgress : public platform::Component {
public:
    // The progress of the running dungeon; set at creation, never cleared (it reads as empty
    // once that dungeon's scene has unloaded).
    static platform::Ref<DungeonProgress> Instance;

    // The enemies still alive. Its count is reported at most once per frame, at the frame's end.
    platform::ReactiveList<platform::Ref<enemies::Enemy>> enemies;

    // Becomes Instance and counts every active enemy of the loaded scenes.
    void OnCreate() override;

    // Nothing when the enemy is not counted.
    void RemoveEnemy(const platform::Ref<enemies::Enemy>& enemy);

    int AllEnemies() const { return _allEnemies; }
    bool AllEnemiesIsDead() const { return enemies.Empty(); }

private:
    int _allEnemies = 0;
};

}  // namespace lootvale::core::dungeons

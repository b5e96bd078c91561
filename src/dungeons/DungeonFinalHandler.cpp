/*
 * Polls the dungeon's progress every frame and keeps no flag, so activation repeats while no
 * enemies remain; a dungeon without enemies qualifies at once.
 */
#include "dungeons/DungeonFinalHandler.h"

#include "dungeons/DungeonProgress.h"
#include "platform/SceneObject.h"

namespace lootvale::core::dungeons {

void DungeonFinalHandler::OnUpdate() {
    const DungeonProgress* progress = DungeonProgress::Instance.Get();
    if (progress && progress->AllEnemiesIsDead()) Reward();
}

void DungeonFinalHandler::Reward() {
    if (auto* portal = _portal.Get()) portal->SetActive(true);
}

}  // namespace lootvale::core::dungeons

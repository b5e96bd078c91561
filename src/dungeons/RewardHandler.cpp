/*
 * Polls the dungeon's progress on each update and only signals the animator; portal and loot wait
 * until DropReward is called.
 */
#include "dungeons/RewardHandler.h"

#include "dungeons/DungeonProgress.h"
#include "items/ChestRewardContainer.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace lootvale::core::dungeons {

void RewardHandler::OnCreate() {
    _chestRewardContainer = GetComponent<containers::ChestRewardContainer>();
    _animator = GetComponent<platform::Animator>();
    if (!_chestRewardContainer)
        platform::Log::Error(Object().Path() + ": RewardHandler needs a ChestRewardContainer on the same object");
    if (!_animator) platform::Log::Error(Object().Path() + ": RewardHandler needs an Animator on the same object");
}

void RewardHandler::OnUpdate() {
    // The chest only stands in dungeons with a progress; a missing one (its scene gone) is no win.
    const DungeonProgress* progress = DungeonProgress::Instance.Get();
    if (!progress || !progress->AllEnemiesIsDead()) return;
    // No flag here records that the chest has opened, so the animator has to cope with the trigger
    // being set again on later updates.
    if (auto* animator = _animator.Get()) animator->SetTrigger(Open);
}

void RewardHandler::DropReward() {
    // Portal and loot are checked separately, so a missing one does not hold back the other.
    if (auto* portal = _portal.Get()) portal->SetActive(true);
    if (auto* chest = _chestRewardContainer.Get()) chest->Drop();
}

}  // namespace lootvale::core::dungeons

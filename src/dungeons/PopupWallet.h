#pragma once
// What the dungeon screens ask of the running game: the live dungeon manager and whether the
// current player's wallet can pay the next dungeon.

#include "characters/Player.h"
#include "dungeons/DungeonManager.h"
#include "economy/Economy.h"

namespace lootvale::core::ui::detail {

// The wallet holds at least the manager's price (an equal amount pays); false without either.
inline bool CanPayNextDungeon(const dungeons::DungeonManager* manager) {
    const player::Player* player = player::Player::Instance.Get();
    const player::Economy* wallet = player ? player->Economy().Get() : nullptr;
    return manager && wallet && wallet->Diamonds() >= manager->Cost();
}

}  // namespace lootvale::core::ui::detail

#pragma once
// Development aid on the player's object: number keys 1 to 4 select weapons 0 to 3 (entry id -1).
// Several keys in one frame apply in that order, so the last one wins.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterWeaponViewTypes();
}

namespace lootvale::core::weapons {

class PlayersWeaponManager;

class TestWeaponHandler : public platform::Component {
public:
    void OnCreate() override;
    void OnUpdate() override;

private:
    friend void lootvale::game::RegisterWeaponViewTypes();
    platform::Ref<PlayersWeaponManager> _playersWeaponManager;
};

}  // namespace lootvale::core::weapons

#pragma once
// Steers the player with the on-screen joystick: full speed in the direction the stick points,
// however far it is pushed; stick x is world x, stick y is world z. Needs a Player on the same object.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::platform {
class Joystick;
}

namespace lootvale::core::player {

class Player;

class InputManager : public platform::Component {
public:
    void OnCreate() override;
    void OnUpdate() override;

private:
    platform::Joystick* FindJoystick();

    platform::Ref<Player> _player;
    platform::Ref<platform::Joystick> _joystick;
};

}  // namespace lootvale::core::player

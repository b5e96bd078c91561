#pragma once
// Plays the hero's left and right dust effects; the run clips call PlayLeft/PlayRight as
// animation events.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterCharacterTypes();
}
namespace lootvale::platform {
class ParticleEffect;
}

namespace lootvale::core::character {

class VFXAttacher : public platform::Component {
public:
    void PlayLeft();
    void PlayRight();

private:
    friend void lootvale::game::RegisterCharacterTypes();

    platform::Ref<platform::ParticleEffect> _leftDustFx;
    platform::Ref<platform::ParticleEffect> _rightDustFx;
};

}  // namespace lootvale::core::character

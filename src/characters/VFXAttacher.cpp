/*
 * Both methods resolve their effect handle at call time, so an empty handle makes the call do
 * nothing.
 */
#include "characters/VFXAttacher.h"

#include "platform/ParticleEffect.h"

namespace lootvale::core::character {

void VFXAttacher::PlayLeft() {
    if (auto* fx = _leftDustFx.Get()) fx->Play();
}

void VFXAttacher::PlayRight() {
    if (auto* fx = _rightDustFx.Get()) fx->Play();
}

}  // namespace lootvale::core::character

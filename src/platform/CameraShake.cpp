/*
 * Keeps the running shake impulses of a world and sums them into one camera offset. ImpulseSource
 * passes its position, direction, force and duration to Add, which stamps the game time; Offset
 * works out each impulse from its age alone, so reading it twice in a frame gives the same result.
 */
#include "platform/CameraShake.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::platform {

void CameraImpulses::Add(glm::vec3 origin, glm::vec3 direction, float force, float duration) {
    // Written as a negation so that NaN is refused as well; Offset divides by the duration.
    if (!(duration > 0) || force == 0) return;
    float len = glm::length(direction);
    glm::vec3 dir = len > 1e-6f ? direction / len : glm::vec3(0, 1, 0);
    const double now = _world->Clock().time;
    // Pruned here too: without a brain nobody reads the offset.
    std::erase_if(_impulses, [&](const Impulse& i) { return now - i.start >= i.duration; });
    _impulses.push_back({origin, dir, force, duration, now});
}

glm::vec3 CameraImpulses::Offset() {
    const double now = _world->Clock().time;
    std::erase_if(_impulses, [&](const Impulse& i) { return now - i.start >= i.duration; });
    glm::vec3 sum(0);
    for (const auto& i : _impulses) {
        float age = static_cast<float>(now - i.start);
        // With force 0.3 and duration 0.4, an age of 0.2 gives fade 0.5, so the amplitude is down
        // to 0.075.
        float fade = 1 - age / i.duration;
        // cos starts at full amplitude, so the hit is felt in the frame it happens.
        sum += i.direction * (i.force * fade * fade * std::cos(glm::two_pi<float>() * kFrequency * age));
    }
    return sum;
}

void ImpulseSource::OnCreate() { GetWorld().Service<CameraImpulses>(); }

void ImpulseSource::GenerateImpulse() { GenerateImpulse(_force); }

void ImpulseSource::GenerateImpulse(float force) {
    GetWorld().Service<CameraImpulses>().Add(GetTransform().Position(), _direction, force, _duration);
}

}  // namespace lootvale::platform

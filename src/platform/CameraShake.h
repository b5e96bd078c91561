#pragma once
// Camera shake: an ImpulseSource fires impulses into the world's CameraImpulses service; the
// camera brain adds their summed offset to the camera each frame. An impulse is a shake along
// its direction at a fixed frequency whose amplitude, `force` metres at the start, falls to 0
// over its duration (game time).

#include <glm/vec3.hpp>
#include <vector>

#include "platform/Component.h"

namespace lootvale::platform {

class World;

class CameraImpulses {
public:
    static constexpr float kFrequency = 12;  // shakes per second

    explicit CameraImpulses(World& world) : _world(&world) { _impulses.reserve(16); }
    void Add(glm::vec3 origin, glm::vec3 direction, float force, float duration);
    // The summed offset at the current game time; impulses that have ended are dropped.
    glm::vec3 Offset();
    size_t ActiveCount() const { return _impulses.size(); }

private:
    struct Impulse {
        glm::vec3 origin;
        glm::vec3 direction;
        float force;
        float duration;
        double start;
    };
    World* _world;
    std::vector<Impulse> _impulses;
};

class ImpulseSource : public Component {
public:
    // Fires one impulse of `_force` (or `force`) from this object's position.
    void GenerateImpulse();
    void GenerateImpulse(float force);
    // Sets up the world's impulse list, so the first hit of a fight allocates nothing.
    void OnCreate() override;

    float _force = 0.3f;            // metres of shake at the start
    float _duration = 0.4f;         // seconds
    glm::vec3 _direction{0, 1, 0};  // the axis of the shake
};

}  // namespace lootvale::platform

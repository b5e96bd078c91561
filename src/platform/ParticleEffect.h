#pragma once
// A particle effect simulated on the frame thread: a burst when it starts, then `_rate` particles
// per second for `_duration` seconds (again and again when `_loop`). Particles fly from the
// object's position within a cone of `_angle` degrees around its up axis, in world space, so an
// effect that moves leaves its particles behind. The renderer draws Particles().
//
// Each effect has its own generator, seeded from its object's path and `_seed`, so effects
// never change the game's random draws and a run repeats exactly.

#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "platform/Component.h"
#include "platform/Random.h"

namespace lootvale::platform {

struct Particle {
    glm::vec3 position{0};
    glm::vec3 velocity{0};
    float age = 0;
    float lifetime = 1;
    float size = 0.1f;
    glm::vec4 color{1};
};

class ParticleEffect : public Component {
public:
    // Starts from the beginning (burst included), also when already playing.
    void Play();
    // Stops emitting; particles already out live their lifetime. With `clear` they go at once.
    void Stop(bool clear = false);
    bool IsPlaying() const { return _playing; }
    // Playing, or particles still in flight.
    bool IsAlive() const { return _playing || !_particles.empty(); }
    const std::vector<Particle>& Particles() const { return _particles; }
    // Seconds since Play, within the current loop.
    float PlayTime() const { return _time; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    // Advances the simulation; OnUpdate calls it with the frame's scaled time.
    void Simulate(float deltaSeconds);

    float _duration = 1;
    bool _loop = false;
    float _rate = 10;  // particles per second while playing
    int _burst = 0;    // particles at the start of each loop
    float _lifetime = 1;
    float _speed = 2;
    float _angle = 25;   // cone half-angle, degrees
    float _gravity = 0;  // metres per second squared, pulling down
    float _size = 0.1f;
    glm::vec4 _color{1, 1, 1, 1};
    bool _playOnEnable = true;
    int _maxParticles = 256;  // the cap; emission beyond it is dropped
    int _seed = 0;

private:
    void Emit(int count);
    float Uniform(float lo, float hi);

    std::vector<Particle> _particles;
    Pcg32 _rng;
    bool _seeded = false;
    bool _playing = false;
    float _time = 0;
    float _pending = 0;  // fractional particles owed by the rate
};

}  // namespace lootvale::platform

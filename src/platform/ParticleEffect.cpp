/*
 * Runs a particle effect by ageing and moving its live particles, then emitting those due for the
 * elapsed time. Play resets the clock and fires the burst, OnUpdate steps Simulate with the
 * frame's time, and Emit adds particles up to the cap. Once nothing is playing or in flight
 * OnUpdate rests, and Play wakes it again.
 */
#include "platform/ParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::platform {

void ParticleEffect::OnCreate() {
    _particles.reserve(static_cast<size_t>(std::max(0, _maxParticles)));
    // Play may have seeded the generator already; seeding again would restart its sequence.
    if (!_seeded) {
        _rng.Seed(NameHash(Object().Path()) ^ static_cast<uint32_t>(_seed));
        _seeded = true;
    }
}

void ParticleEffect::OnEnable() {
    if (_playOnEnable) Play();
}

void ParticleEffect::OnDisable() { Stop(true); }

void ParticleEffect::OnUpdate() {
    Simulate(GetWorld().Clock().deltaTime);
    // Most effects wait for their moment (a hit, a death): no per-frame step until then.
    if (!IsAlive()) RestUpdates();
}

void ParticleEffect::Play() {
    if (!_seeded) OnCreate();
    _playing = true;
    _time = 0;
    _pending = 0;
    Emit(_burst);
    WakeUpdates();
}

void ParticleEffect::Stop(bool clear) {
    _playing = false;
    _pending = 0;
    if (clear) _particles.clear();
}

float ParticleEffect::Uniform(float lo, float hi) { return lo + (hi - lo) * _rng.Unit(); }

void ParticleEffect::Emit(int count) {
    if (count <= 0) return;
    const Transform& t = GetTransform();
    const glm::vec3 origin = t.Position();
    const glm::quat rotation = t.Rotation();
    // An angle of 0 gives 1 (straight along the axis), 90 gives about 0 (a half sphere) and 180
    // gives -1 (every direction).
    const float cosMax = std::cos(glm::radians(std::clamp(_angle, 0.0f, 180.0f)));
    const size_t cap = static_cast<size_t>(std::max(0, _maxParticles));
    for (int i = 0; i < count && _particles.size() < cap; ++i) {
        // Uniform over the spherical cap around +Y.
        float cosTheta = Uniform(cosMax, 1.0f);
        float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
        float phi = Uniform(0.0f, glm::two_pi<float>());
        glm::vec3 dir(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
        Particle p;
        p.position = origin;
        p.velocity = rotation * dir * _speed;
        p.lifetime = std::max(_lifetime, 1e-4f);
        p.size = _size;
        p.color = _color;
        _particles.push_back(p);
    }
}

void ParticleEffect::Simulate(float dt) {
    if (dt <= 0) return;
    // Age and move, dropping the expired ones; order is irrelevant to the picture.
    for (size_t i = 0; i < _particles.size();) {
        Particle& p = _particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap and has not been aged yet, so i stays put to process
            // it next.
            p = _particles.back();
            _particles.pop_back();
            continue;
        }
        p.velocity.y -= _gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    // Emission comes after the movement, so new particles start ageing on the next step.
    if (!_playing) return;

    float left = dt;
    const float duration = std::max(_duration, 1e-3f);
    // Bounded: a long step over a short looping effect fills the cap long before this.
    for (int loops = 0; left > 0 && _playing && loops < 1000; ++loops) {
        // Splits a long step at loop ends: 0.6 s over a looping 0.25 s effect runs as 0.25, 0.25
        // and 0.1, with a burst after each full loop.
        float span = std::min(left, duration - _time);
        // At rate 10 a step of 0.25 s owes 2.5: two are emitted and 0.5 carries over, so the next
        // such step emits three. At or above the cap the remainder is dropped instead of carried.
        const float owed = _pending + span * std::max(0.0f, _rate);
        const float most = static_cast<float>(std::max(0, _maxParticles));
        const int whole = owed >= most ? static_cast<int>(most) : static_cast<int>(owed);
        _pending = owed >= most ? 0 : owed - static_cast<float>(whole);
        Emit(whole);
        _time += span;
        left -= span;
        if (_time >= duration) {
            if (_loop) {
                _time = 0;
                Emit(_burst);
            } else {
                _playing = false;
            }
        }
    }
}

}  // namespace lootvale::platform

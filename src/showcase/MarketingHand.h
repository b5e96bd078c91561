#pragma once
// A hand cursor over the game for promotional recordings. Its position is in screen pixels
// (origin bottom left, like the pointer): the object's world position, mirrored onto its Widget
// when it has one. It waits off screen past the right edge, flies to a touch, follows the finger,
// takes the pressed look (normal size) while touching and the raised look (1.1 times) otherwise,
// tilts by where on the screen it is, and about two seconds after the finger lifts glides back to
// rest at a slightly random height. All of it runs on unscaled time, so it moves while paused.

#include <glm/vec3.hpp>

#include "platform/Component.h"
#include "platform/Routine.h"

namespace lootvale::game {
void RegisterShowcaseTypes();
}

namespace lootvale {

class MarketingHand : public platform::Component {
public:
    static constexpr float kRestOffsetX = 200;  // pixels right of the screen's right edge
    static constexpr float kRestY = -100;       // pixels below the bottom edge
    static constexpr float kTouchSpeed = 30;
    static constexpr float kReturnSpeed = 4;
    static constexpr float kRaisedScale = 1.1f;

    // Rest place off screen, the hand put there, and its scale remembered as the normal size.
    void OnFirstFrame() override;
    void OnUpdate() override;

    // The press-look routine: the pressed look once the hand has settled (moved at most one
    // pixel since the frame step before).
    platform::Routine ScalerDelay();

    glm::vec3 DefaultPos() const { return _defaultPos; }
    glm::vec3 Target() const { return _target; }
    float Speed() const { return _speed; }
    float CurrentDelay() const { return _currentDelay; }
    bool CanScale() const { return _canScale; }

private:
    friend void lootvale::game::RegisterShowcaseTypes();

    void Place(glm::vec3 pixels);

    glm::vec3 _defaultPos{5000, -5000, 0};
    glm::vec3 _target{0, 0, 0};
    float _speed = 10;
    glm::vec3 _defaultScale{0, 0, 0};
    float _delayMax = 2;
    float _currentDelay = 0;
    bool _canScale = false;
    platform::RoutineHandle _scaler;
    glm::vec3 _lastPos{0, 0, 0};
    glm::vec3 _p{0, 0, 0};  // the target as a fraction of the screen, smoothed
};

}  // namespace lootvale

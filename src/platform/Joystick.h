#pragma once
// The on-screen movement stick, dynamic kind. Its object's Widget is the touch area. A press
// that begins inside the area, and that no UI widget took, places the base where the finger
// is; the handle then follows the drag, clamped to `_handleRange` reference units from there.
// Direction() is the handle's offset over the range (magnitude at most 1), zero inside the
// dead zone. Releasing the press zeroes it and raises OnRelease. On a desktop the WASD and
// arrow keys steer instead while no drag is in progress; letting go of them releases too.
//
// Lock: while set, Direction() reads zero and pointer and keys change nothing; setting it zeroes
// the last input, so unlocking never brings back a stale direction. A press held through the
// lock steers again from its next movement once unlocked.
//
// UiEvents feeds it after the UI has had the pointer, and the joystick claims every frame of a
// press it owns, so the world never sees a drag on the stick.

#include <glm/vec2.hpp>

#include "platform/Component.h"
#include "platform/Event.h"

namespace lootvale::platform {

class Input;
class UiEvents;
class Widget;

class Joystick : public Component {
public:
    Event<> OnRelease;

    glm::vec2 Direction() const;
    bool Lock() const { return _locked; }
    void SetLock(bool locked);
    // Ends the current drag or key steering at once: direction zero, handle back, OnRelease
    // raised (only when there was something to release). The rest of the press is ignored.
    void Release();
    // A press on the stick is being dragged (or held still).
    bool Dragging() const { return _dragging; }

    float HandleRange() const;
    float DeadZone() const;

    Widget& GetWidget();
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiEvents;
    friend void RegisterUiTypes();
    // Driven by UiEvents each frame, in this order.
    bool TryBeginPress(glm::vec2 pixel);
    void PressMoved(glm::vec2 pixel);
    void PressEnded();
    void SteerWithKeys(const Input& input);
    bool Owns(const SceneObject& object) const;  // the area, the base, the handle or below them

    void SetInput(glm::vec2 input);
    void ResetHandle();
    glm::vec2 RestPixel();
    void EndInput(bool raise);

    float _handleRange = 100.0f;
    float _deadZone = 0.0f;
    Ref<Widget> _base;
    Ref<Widget> _handle;

    bool _locked = false;
    bool _dragging = false;
    bool _keySteering = false;
    glm::vec2 _origin{0.0f, 0.0f};  // screen pixel where the press began
    glm::vec2 _input{0.0f, 0.0f};   // handle offset over the range
    glm::vec2 _handleHome{0.0f, 0.0f};  // the handle's position in content, used when there is no base
};

}  // namespace lootvale::platform

#pragma once
// Input state of one frame: keys by key code, the primary pointer (touch or left mouse button)
// in pixels with the origin at the bottom left, and the screen size. The window or a test
// injects raw state; BeginFrame turns it into "went down / went up this frame" edges.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace lootvale::platform {

namespace KeyCode {
constexpr int Space = 32;
constexpr int Alpha1 = 49;
constexpr int Alpha2 = 50;
constexpr int Alpha3 = 51;
constexpr int Alpha4 = 52;
constexpr int A = 97;
constexpr int D = 100;
constexpr int K = 107;
constexpr int S = 115;
constexpr int W = 119;
constexpr int Escape = 27;
// Arrow keys and function keys sit above the printable range.
constexpr int Right = 1073741903;
constexpr int Left = 1073741904;
constexpr int Down = 1073741905;
constexpr int Up = 1073741906;
constexpr int F11 = 1073741892;
}  // namespace KeyCode

class Input {
public:
    // Raw state, set by the window or by tests and automation.
    void SetKey(int code, bool held);
    void PressKey(int code);  // goes down this frame, up at the next one
    void SetPointer(bool held, glm::vec2 pixels);
    void SetPointerPosition(glm::vec2 pixels);
    void SetScreenSize(int width, int height);
    void ReleaseAll();

    // Called once at the start of each frame.
    void BeginFrame();

    bool GetKeyDown(int code) const;
    bool GetKey(int code) const;
    bool GetKeyUp(int code) const;
    bool PointerDown() const { return _pointerDown; }
    bool PointerHeld() const { return _pointerHeld; }
    bool PointerUp() const { return _pointerUp; }
    glm::vec2 PointerPosition() const { return _pointerPos; }
    int ScreenWidth() const { return _screenW; }
    int ScreenHeight() const { return _screenH; }
    const std::vector<int>& KeysDownThisFrame() const { return _down; }

    // A UI widget or the joystick took this frame's pointer; the world sees nothing of it.
    void ClaimPointer() { _pointerClaimed = true; }
    bool PointerClaimed() const { return _pointerClaimed; }

private:
    static bool Has(const std::vector<int>& v, int code);

    std::vector<int> _raw;        // held right now
    std::vector<int> _pulse;      // pressed for exactly one frame
    std::vector<int> _held;       // held during this frame
    std::vector<int> _prevHeld;
    std::vector<int> _down;
    std::vector<int> _up;
    bool _rawPointer = false;
    bool _pointerPulse = false;
    bool _pointerHeld = false;
    bool _pointerDown = false;
    bool _pointerUp = false;
    bool _pointerClaimed = false;
    glm::vec2 _pointerPos{0, 0};
    int _screenW = 1080;
    int _screenH = 1920;
};

}  // namespace lootvale::platform

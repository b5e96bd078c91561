#pragma once
// The game's window and GL context through SDL2, and the translation of SDL events into the
// world's input, time scale and window requests.
//
// Headless pictures use the same code: with `offscreen` SDL's offscreen video driver makes a real
// GL context (Mesa llvmpipe) with no display at all.

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace lootvale::platform {

class World;

struct WindowOptions {
    int width = 450;  // logical size (points); high-DPI screens get more pixels
    int height = 800;
    std::string title = "Lootvale";
    bool offscreen = false;  // SDL's offscreen driver: no display needed, nothing shown
    bool vsync = true;
    bool resizable = true;
    int msaaSamples = 4;  // on-screen only; dropped when the driver refuses
};

// Why a window could not be made; each maps to a message that says how to fix it.
enum class WindowFailure { None, NoVideo, NoWindow, NoGlContext, GlTooOld };

class Window {
public:
    // Initialises SDL video (the offscreen driver when asked), opens the window and makes an
    // OpenGL 3.3 core context current. Null with `failure` and a readable `error` otherwise.
    static std::unique_ptr<Window> Open(const WindowOptions& options, WindowFailure& failure,
                                        std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // True when a real display can be opened (SDL finds a video driver other than the
    // offscreen and dummy ones). Leaves SDL video shut down.
    static bool DisplayAvailable();

    glm::ivec2 WindowSize() const;    // points, what mouse events use
    glm::ivec2 DrawableSize() const;  // pixels of the GL framebuffer
    bool Offscreen() const { return _offscreen; }
    // Whether the driver accepted a swap interval, so Swap waits for the display.
    bool VsyncOn() const { return _vsync; }
    // Seconds per refresh of the display the window is on; 1/60 when SDL cannot tell.
    double RefreshPeriod() const;
    void Swap();
    void ToggleFullscreen();
    bool Fullscreen() const { return _fullscreen; }
    void SetTitle(const std::string& title);
    SDL_Window* Handle() const { return _window; }
    // "4.5 (Core Profile) Mesa ..., llvmpipe ..." for the log.
    const std::string& GlDescription() const { return _glDescription; }

private:
    Window() = default;
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _offscreen = false;
    bool _fullscreen = false;
    bool _vsync = false;
    std::string _glDescription;
};

// What the loop should do after an event.
struct WindowRequests {
    bool quit = false;
    bool toggleFullscreen = false;    // F11
    bool toggleFrameOverlay = false;  // F3
    bool screenshot = false;          // F12
    bool resized = false;
    bool saveNow = false;  // the app is going to the background, where the system may end it unasked
};

// SDL events to the world: keys to Input::SetKey (SDL key codes are our key codes), the left
// mouse button and the first finger to the pointer in pixels with the origin at the bottom left,
// the phone's back button to Escape, and focus: the game pauses (time scale 0, input released and ignored) while the window has no
// focus, is minimised or hidden, or the app is in the background, and resumes when all of those
// are over. Takes no window, so tests drive it with synthetic events.
class WindowEvents {
public:
    explicit WindowEvents(World& world) : _world(&world) {}

    // Window size in points and drawable size in pixels, for mapping pointer coordinates.
    void SetSizes(glm::ivec2 windowPoints, glm::ivec2 drawablePixels);
    // Call once per frame before handling that frame's events. A tap whose press and release
    // both arrive between two frames would otherwise never be seen held: its release is kept
    // back until here, so the game sees one frame down and the next one up.
    void BeginFrame();
    WindowRequests Handle(const SDL_Event& event);
    bool Paused() const { return _reasons != 0; }
    // Nothing of the window can be seen (minimised, hidden, in the background): draw nothing.
    bool Hidden() const { return (_reasons & (Minimized | Background)) != 0; }

private:
    enum Reason : uint32_t { NoFocus = 1, Minimized = 2, Background = 4 };
    void SetReason(uint32_t reason, bool on);
    void PointerPress(glm::vec2 pixel);
    void PointerRelease(glm::vec2 pixel);
    glm::vec2 ToPixels(float x, float y) const;

    World* _world;
    glm::ivec2 _windowSize{450, 800};
    glm::ivec2 _drawableSize{450, 800};
    uint32_t _reasons = 0;
    float _savedTimeScale = 1;
    bool _fingerDown = false;
    int64_t _finger = 0;
    bool _pressedThisFrame = false;
    bool _releasePending = false;
    glm::vec2 _releasePixel{0, 0};
};

}  // namespace lootvale::platform

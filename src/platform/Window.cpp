/*
 * Opens the SDL window with its OpenGL context, and turns SDL events into pointer and key input,
 * pauses and requests for the main loop. Opening goes in steps, from video driver to window and
 * context to a version check, and a failed step returns null with a reason. WindowEvents relies on
 * SetSizes for its coordinates and on BeginFrame before a frame's events; Handle then sorts window
 * and app events from input. Its reason bits decide whether the game is paused, and the press and
 * release flags carry a quick tap over into the next frame.
 */
#include "platform/Window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/render/Gl.h"

namespace lootvale::platform {

namespace {

// Starts SDL video with the wanted kind of driver. Video that already runs is kept when its driver
// matches and shut down first when it does not, since SDL picks the driver at start. On failure
// `error` holds SDL's message.
bool InitVideo(bool offscreen, std::string& error) {
    if (offscreen) {
        // Both the hint and the variable: older SDL versions read only the variable.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        // The variable stays set for the process, so a later DisplayAvailable() answers false.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* driver = SDL_GetCurrentVideoDriver();
        bool isOffscreen = driver && std::strcmp(driver, "offscreen") == 0;
        if (isOffscreen == offscreen) return true;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

// Keeps the GL driver mapped until the process ends. SDL unloads it when video shuts down, and
// the driver's globals still hold memory then; once they are unmapped, a leak checker (the
// sanitizer build) sees that memory as lost. Unloading at exit gains nothing, so pin it.
void PinGlDriver() {
#if defined(__linux__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            // RTLD_NOLOAD loads nothing new: it takes hold of a library already mapped, and
            // RTLD_NODELETE then keeps that one mapped.
            if (name.find("_dri.so") != std::string_view::npos ||
                name.find("libgallium") != std::string_view::npos)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

}  // namespace

// Answers from the environment where it can, and otherwise starts SDL video to see which driver it
// picks. A real driver must also report at least one display.
bool Window::DisplayAvailable() {
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    if (forced && (std::strcmp(forced, "offscreen") == 0 || std::strcmp(forced, "dummy") == 0)) return false;
#if defined(__linux__) && !defined(__ANDROID__)
    // Without either variable there is no desktop session; probing would only print the
    // display libraries' own complaints before SDL settles for the offscreen driver.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!forced && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) return false;
#endif
    // Remembered so that the probe shuts down just what it started and leaves an open window its
    // driver.
    bool wasInit = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!wasInit && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    bool real = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
                SDL_GetNumVideoDisplays() > 0;
    if (!wasInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

// Once `w` exists, an early return destroys it, and ~Window frees whatever it holds by then.
std::unique_ptr<Window> Window::Open(const WindowOptions& options, WindowFailure& failure,
                                     std::string& error) {
    failure = WindowFailure::None;
    std::string why;
    if (!InitVideo(options.offscreen, why)) {
        failure = WindowFailure::NoVideo;
        error = options.offscreen ? "SDL's offscreen video driver could not start (" + why + ")"
                                  : "no display to open a window on (" + why + ")";
        return nullptr;
    }
    // With the second hint off, a mouse click does not come again as a finger. Mouse copies of
    // touches stay on, and Handle drops them by SDL_TOUCH_MOUSEID.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    std::unique_ptr<Window> w(new Window());
    w->_offscreen = options.offscreen;

    int samples = options.offscreen ? 0 : std::max(0, options.msaaSamples);
    // With 4 samples asked for, a failed first round sets samples to 0 and goes round again. With
    // 0 from the start a second try would be the same, so the loop ends.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // These attributes are SDL-wide and are read when the window and context are made, so they
        // are set afresh before each try.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, render::kGlMajor);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, render::kGlMinor);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
        if (options.offscreen) flags |= SDL_WINDOW_HIDDEN;
        w->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      std::max(1, options.width), std::max(1, options.height), flags);
        if (w->_window) w->_context = SDL_GL_CreateContext(w->_window);
        if (w->_context) break;
        // The message is read before the window is destroyed, since further SDL calls may replace
        // it.
        why = SDL_GetError();
        if (w->_window) SDL_DestroyWindow(w->_window);
        w->_window = nullptr;
        if (samples == 0) break;
        samples = 0;  // some drivers refuse multisampled windows: try once more without
    }
    if (!w->_window) {
        failure = WindowFailure::NoWindow;
        error = "could not open a window (" + why + ")";
        return nullptr;
    }
    if (!w->_context) {
        failure = WindowFailure::NoGlContext;
        error = "could not create an OpenGL " + std::to_string(render::kGlMajor) + "." +
                std::to_string(render::kGlMinor) + " core context (" + why + ")";
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->_window, w->_context);
    // The driver library is mapped once a context exists, so the search has to come after that.
    PinGlDriver();
    int version = epoxy_gl_version();
    const char* glVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    w->_glDescription = std::string(glVersion ? glVersion : "?") + ", " + (glRenderer ? glRenderer : "?");
    // epoxy gives the version as major times ten plus minor: 3.2 is 32, below the 33 of OpenGL
    // 3.3. An OpenGL ES context is held to 30 instead.
    if (!epoxy_is_desktop_gl() ? version < 30 : version < render::kGlMajor * 10 + render::kGlMinor) {
        failure = WindowFailure::GlTooOld;
        error = "OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10) + " (" +
                w->_glDescription + ") is too old; the game needs " + std::to_string(render::kGlMajor) + "." +
                std::to_string(render::kGlMinor);
        return nullptr;
    }
    if (options.vsync && !options.offscreen) {
        // Adaptive vsync first (tears rather than stutters when a frame is late), then plain.
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
        // The interval is read back rather than assumed; -1 and 1 both count as on.
        w->_vsync = SDL_GL_GetSwapInterval() != 0;
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    return w;
}

// The context goes before the window it was made for. Either may be null when Open gave up early.
Window::~Window() {
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
}

glm::ivec2 Window::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    return {std::max(1, w), std::max(1, h)};
}

glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return {std::max(1, w), std::max(1, h)};
}

// Asked of SDL anew at each call, because the window can move to another display. 144 Hz gives
// about 0.0069; a rate of 0 means unknown and falls through to 1/60.
double Window::RefreshPeriod() const {
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(_window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return 1.0 / static_cast<double>(mode.refresh_rate);
    return 1.0 / 60.0;
}

void Window::Swap() { SDL_GL_SwapWindow(_window); }

void Window::ToggleFullscreen() {
    // Flipped first and flipped back on failure, so after a refused switch Fullscreen() still
    // gives the old state.
    _fullscreen = !_fullscreen;
    if (SDL_SetWindowFullscreen(_window, _fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("could not switch fullscreen: ") + SDL_GetError());
        _fullscreen = !_fullscreen;
    }
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(_window, title.c_str()); }

// ---- events ----

void WindowEvents::SetSizes(glm::ivec2 windowPoints, glm::ivec2 drawablePixels) {
    // ToPixels divides by the window size, so a size of 0 is raised to 1.
    _windowSize = glm::max(windowPoints, glm::ivec2(1));
    _drawableSize = glm::max(drawablePixels, glm::ivec2(1));
}

// Scales window points to framebuffer pixels and turns y over, as SDL counts y from the top. With
// a window of 450 by 800 points and 900 by 1600 pixels, (100, 50) becomes (200, 1500).
glm::vec2 WindowEvents::ToPixels(float x, float y) const {
    glm::vec2 scale = glm::vec2(_drawableSize) / glm::vec2(_windowSize);
    return {x * scale.x, static_cast<float>(_drawableSize.y) - y * scale.y};
}

void WindowEvents::BeginFrame() {
    if (_releasePending) _world->GetInput().SetPointer(false, _releasePixel);
    _releasePending = false;
    _pressedThisFrame = false;
}

void WindowEvents::PointerPress(glm::vec2 pixel) {
    // A new press drops a release still held back, which would otherwise lift this press in the
    // next frame.
    _releasePending = false;
    _pressedThisFrame = true;
    _world->GetInput().SetPointer(true, pixel);
}

void WindowEvents::PointerRelease(glm::vec2 pixel) {
    // The pointer moves to where it was lifted but stays down until BeginFrame.
    if (_pressedThisFrame) {
        _world->GetInput().SetPointerPosition(pixel);
        _releasePending = true;
        _releasePixel = pixel;
        return;
    }
    _world->GetInput().SetPointer(false, pixel);
}

// Acts on the change between no reason and some reason. With NoFocus and Minimized set the bits
// are 3; restoring the window leaves 1, and the game stays paused until focus returns too.
void WindowEvents::SetReason(uint32_t reason, bool on) {
    bool wasPaused = Paused();
    _reasons = on ? (_reasons | reason) : (_reasons & ~reason);
    if (!wasPaused && Paused()) {
        _savedTimeScale = _world->Clock().timeScale;
        _world->SetTimeScale(0);
        // Nothing stays held while we are away: a key or finger lifted elsewhere never comes back.
        _world->GetInput().ReleaseAll();
        // A finger kept down through the pause is not followed afterwards: its motion is ignored,
        // and the next finger down becomes the pointer.
        _fingerDown = false;
        _releasePending = false;
    } else if (wasPaused && !Paused()) {
        // Something else may have set the scale meanwhile (a real-time routine); keep theirs.
        if (_world->Clock().timeScale == 0) _world->SetTimeScale(_savedTimeScale);
    }
}

// App and window events are handled before the pause check, since they are what ends a pause.
// Requests are just reported in the result, and carrying them out is left to the caller.
WindowRequests WindowEvents::Handle(const SDL_Event& e) {
    WindowRequests out;
    Input& input = _world->GetInput();
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            out.quit = true;
            return out;
        // Saving is asked for at the first of the two background events. Setting the reason again
        // at the second changes nothing.
        case SDL_APP_WILLENTERBACKGROUND:
            SetReason(Background, true);
            out.saveNow = true;
            return out;
        case SDL_APP_DIDENTERBACKGROUND:
            SetReason(Background, true);
            return out;
        case SDL_APP_WILLENTERFOREGROUND:
            return out;
        case SDL_APP_DIDENTERFOREGROUND:
            SetReason(Background, false);
            return out;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    SetReason(NoFocus, true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    SetReason(NoFocus, false);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    SetReason(Minimized, true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    SetReason(Minimized, false);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                // Pointer mapping keeps the old sizes until SetSizes is called.
                case SDL_WINDOWEVENT_RESIZED:
                    out.resized = true;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    out.quit = true;
                    break;
                default:
                    break;
            }
            return out;
        default:
            break;
    }
    // Window keys work while paused; the game sees no input then.
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
        // Key repeats are left out, so holding F11 toggles once. These keys also go on to the
        // game's input below when it is not paused.
        if (e.key.keysym.sym == SDLK_F11) out.toggleFullscreen = true;
        if (e.key.keysym.sym == SDLK_F3) out.toggleFrameOverlay = true;
        if (e.key.keysym.sym == SDLK_F12) out.screenshot = true;
    }
    if (Paused()) return out;
    // The phone's back button closes what Escape closes.
    auto key = [](SDL_Keycode k) { return k == SDLK_AC_BACK ? SDLK_ESCAPE : k; };
    switch (e.type) {
        case SDL_KEYDOWN:
            if (!e.key.repeat) input.SetKey(key(e.key.keysym.sym), true);
            break;
        case SDL_KEYUP:
            input.SetKey(key(e.key.keysym.sym), false);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as finger events; SDL's mouse copies of them would press twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                PointerPress(ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            else
                PointerRelease(ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            // While a finger is the pointer, the mouse must not pull it elsewhere.
            if (e.motion.which == SDL_TOUCH_MOUSEID || _fingerDown) break;
            input.SetPointerPosition(
                ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        // Finger positions are fractions of the window, so they are turned into points before
        // ToPixels: x 0.5 in a window 450 wide is 225.
        case SDL_FINGERUP: {
            // Only the first finger down is the pointer, until it lifts.
            glm::vec2 p = ToPixels(e.tfinger.x * static_cast<float>(_windowSize.x),
                                   e.tfinger.y * static_cast<float>(_windowSize.y));
            auto id = static_cast<int64_t>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                if (_fingerDown) break;
                _fingerDown = true;
                _finger = id;
                PointerPress(p);
            } else if (_fingerDown && id == _finger) {
                if (e.type == SDL_FINGERMOTION) {
                    input.SetPointerPosition(p);
                } else {
                    _fingerDown = false;
                    PointerRelease(p);
                }
            }
            break;
        }
        default:
            break;
    }
    return out;
}

}  // namespace lootvale::platform

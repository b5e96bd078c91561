#pragma once
// Saves a picture of the main camera's view to "/CameraScreenshot.png" under the application data
// folder. TakeScreenshot gives the camera a temporary render target of the asked size (16-bit
// depth); at the end of that frame, after the camera has rendered, the picture is drawn into it,
// written as PNG (replacing any earlier file) and the camera draws to the screen again.
//
// With a GL context current (the window) the picture is drawn in it; without one (headless) an
// offscreen context is made for the picture and closed again. When no context can be made the
// error says why, and nothing is written.

#include <filesystem>
#include <string>

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterShowcaseTypes();
}
namespace lootvale::platform {
class Camera;
class World;
}

namespace lootvale {

// Draws the main camera into a width×height PNG at `file` (offscreen when no window is up).
// False with `error` set when there is no GL context, no camera or the file cannot be written.
bool SaveMainCameraPicture(platform::World& world, const std::filesystem::path& file, int width, int height,
                           std::string& error);

class ScreenshotHandler : public platform::Component {
public:
    static constexpr const char* kFileName = "/CameraScreenshot.png";
    static constexpr const char* kSavedLog = "Saved CameraScreenshot.png";
    static constexpr int kMaxSize = 8192;

    // The registered handler: the latest one created.
    static platform::Ref<ScreenshotHandler> instance;

    // instance = this; myCamera = the camera of its own object.
    void OnCreate() override;

    // TakeScreenshot on `instance`; an error in the log when there is none.
    static void TakeScreenshot_Static(int width, int height);
    // Asks for a picture at the end of this frame. Refused with an error when the object has no
    // camera or a size is outside 1..8192.
    void TakeScreenshot(int width, int height);
    // The end-of-frame step: takes the asked picture, if any.
    void AfterCameraRendered();

    bool ScreenshotPending() const { return takeScreenshotOnNextFrame; }
    // The full path the picture is written to.
    std::string ScreenshotPath() const;

private:
    friend void lootvale::game::RegisterShowcaseTypes();

    platform::Ref<platform::Camera> myCamera;
    bool takeScreenshotOnNextFrame = false;
};

}  // namespace lootvale

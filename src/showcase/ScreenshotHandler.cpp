#include "showcase/ScreenshotHandler.h"

#include <SDL2/SDL.h>

#include <memory>
#include <vector>

#include "platform/Camera.h"
#include "platform/Content.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Window.h"
#include "platform/World.h"
#include "platform/render/Bitmap.h"
#include "platform/render/FrameRenderer.h"

namespace lootvale {

platform::Ref<ScreenshotHandler> ScreenshotHandler::instance;

namespace {

// One per world: hooks the end of every frame (after rendering) and lets each handler of that
// world take its picture there.
class ScreenshotSystem {
public:
    explicit ScreenshotSystem(platform::World& world) {
        world.AddSystem(platform::FramePhase::EndOfFrame, [](platform::World& w) {
            if (auto* self = w.FindService<ScreenshotSystem>()) self->Step();
        });
    }
    void Add(ScreenshotHandler& handler) { _handlers.emplace_back(&handler); }

private:
    void Step() {
        std::erase_if(_handlers, [](const platform::Ref<ScreenshotHandler>& h) { return !h; });
        // A copy: a handler made while another takes its picture joins next frame.
        auto handlers = _handlers;
        for (auto& h : handlers)
            if (ScreenshotHandler* handler = h.Get()) handler->AfterCameraRendered();
    }
    std::vector<platform::Ref<ScreenshotHandler>> _handlers;
};

// Draws the main camera into a picture. A current GL context (the game's window) is borrowed;
// otherwise an offscreen one is opened for the picture and closed again, leaving SDL as it was.
platform::render::Bitmap DrawMainCamera(platform::World& world, int width, int height, std::string& error) {
    std::unique_ptr<platform::Window> window;
    const bool videoWasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!SDL_GL_GetCurrentContext()) {
        platform::WindowOptions options;
        options.offscreen = true;
        options.width = 16;
        options.height = 16;
        platform::WindowFailure failure = platform::WindowFailure::None;
        window = platform::Window::Open(options, failure, error);
        if (!window) {
            if (!videoWasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return {};
        }
    }
    platform::render::Bitmap picture;
    {
        platform::render::FrameRendererOptions options;
        options.content = world.GetContent();
        if (options.content) options.contentDir = options.content->Root();
        platform::render::FrameFailure failure = platform::render::FrameFailure::None;
        // Made for this picture and gone before the context it was made in: the renderer of the
        // window loop is not reachable from here, and one kept longer would outlive its context.
        auto renderer = platform::render::FrameRenderer::Create(options, failure, error);
        if (renderer) picture = renderer->Capture(world, width, height, error);
    }
    if (window) {
        window.reset();
        if (!videoWasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    return picture;
}

}  // namespace

bool SaveMainCameraPicture(platform::World& world, const std::filesystem::path& file, int width, int height,
                           std::string& error) {
    platform::render::Bitmap picture = DrawMainCamera(world, width, height, error);
    if (picture.width == 0) {
        if (error.empty()) error = "nothing was drawn";
        return false;
    }
    return platform::render::SavePng(file, picture, error);
}

void ScreenshotHandler::OnCreate() {
    instance = platform::Ref<ScreenshotHandler>(this);
    myCamera = GetComponent<platform::Camera>();
    GetWorld().Service<ScreenshotSystem>().Add(*this);
}

void ScreenshotHandler::TakeScreenshot_Static(int width, int height) {
    ScreenshotHandler* handler = instance.Get();
    if (!handler) {
        platform::Log::Error("No ScreenshotHandler to take the screenshot: add one to the main camera's object");
        return;
    }
    handler->TakeScreenshot(width, height);
}

void ScreenshotHandler::TakeScreenshot(int width, int height) {
    platform::Camera* camera = myCamera.Get();
    if (!camera) {
        platform::Log::Error(Object().Path() + ": ScreenshotHandler has no Camera on its object; no screenshot");
        return;
    }
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
        platform::Log::Error("Screenshot size " + std::to_string(width) + "x" + std::to_string(height) +
                             " is outside 1..8192; no screenshot");
        return;
    }
    camera->SetRenderTarget(
        std::make_shared<platform::RenderTarget>(platform::RenderTarget{width, height, "CameraScreenshot", 16}));
    takeScreenshotOnNextFrame = true;
}

std::string ScreenshotHandler::ScreenshotPath() const {
    return GetWorld().GetFiles().ApplicationDataPath() + kFileName;
}

void ScreenshotHandler::AfterCameraRendered() {
    if (!takeScreenshotOnNextFrame) return;
    takeScreenshotOnNextFrame = false;
    platform::Camera* camera = myCamera.Get();
    if (!camera) return;
    const auto target = camera->GetRenderTarget();
    if (target) {
        std::string error;
        platform::render::Bitmap picture = DrawMainCamera(GetWorld(), target->width, target->height, error);
        if (picture.Empty()) {
            platform::Log::Error("Could not save CameraScreenshot.png: " + (error.empty() ? "nothing was drawn" : error));
        } else if (GetWorld().GetFiles().WriteAllBytes(ScreenshotPath(), platform::render::EncodePng(picture))) {
            platform::Log::Info(kSavedLog);
        }
    }
    camera->SetRenderTarget(nullptr);
}

}  // namespace lootvale

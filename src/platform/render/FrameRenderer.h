#pragma once
// One whole picture of the game, in order: the world from the main camera (sky, shadows, lit
// meshes, glass), particles, world-space bars and labels, then the UI widget tree. Also the
// loading screen, the frame-time overlay, and pictures of a given size for screenshots.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/render/Bitmap.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/Renderer.h"
#include "platform/render/UiRenderer.h"

namespace lootvale::platform {
class World;
class Camera;
class Content;
}  // namespace lootvale::platform

namespace lootvale::platform::render {

struct FrameRendererOptions {
    std::filesystem::path font;        // empty: search (see FontSearchList)
    std::filesystem::path contentDir;  // for the font search and nothing else
    Content* content = nullptr;        // icons come from its Resources/Icons/; none: only "white"
    RendererOptions renderer;
    int captureSamples = 4;  // multisampling of captured pictures
};

// What stopped the renderer from starting; each has its own fix.
enum class FrameFailure { None, MissingFont, BadFont, BadIcons, Gl };

// The view of a camera; with none, a default view over the origin.
ViewSetup ViewFrom(const Camera* camera, float aspect);

class FrameRenderer {
public:
    static std::unique_ptr<FrameRenderer> Create(const FrameRendererOptions& options, FrameFailure& failure,
                                                 std::string& error);

    // Draws the game into `framebuffer` (0: the window) of this pixel size.
    void Render(World& world, GLuint framebuffer, int width, int height);
    // Renders the main camera into a picture of this size (the camera's render target while
    // drawing, the UI laid out for it), and puts everything back. Empty with `error` on failure.
    Bitmap Capture(World& world, int width, int height, std::string& error);

    // A plain screen with the game's name and a progress bar (0..1).
    void DrawLoadingScreen(float progress, const std::string& caption, GLuint framebuffer, int width,
                           int height);
    // Frame times in the top-left corner (F3): drawn over whatever is there.
    void DrawFrameOverlay(const std::string& text, int width, int height);

    Renderer& World3D() { return *_renderer; }
    UiRenderer& Ui() { return *_ui; }
    const RenderStats& Stats() const { return _renderer->Stats(); }
    int UiDrawCalls() const { return _uiCalls; }
    const std::filesystem::path& FontFile() const { return _fontFile; }

private:
    FrameRenderer() = default;
    int DrawWorldOverlays(World& world, const Camera* camera, int width, int height);

    std::unique_ptr<Renderer> _renderer;
    std::unique_ptr<UiRenderer> _ui;
    RenderTarget _capture;
    int _captureSamples = 4;
    int _uiCalls = 0;
    std::filesystem::path _fontFile;
};

}  // namespace lootvale::platform::render

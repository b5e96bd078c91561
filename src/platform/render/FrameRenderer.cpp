/*
 * Puts one frame together from the 3D renderer and the UI renderer, which Create builds once the
 * font and the icon atlas are ready. A frame runs in a fixed order: the world first, then
 * particles, world-anchored bars and labels, and last the widgets, with the draw calls after the
 * world pass summed in `_uiCalls`. Capture runs that same path into its own render target, lending
 * its size to the camera and the input for the duration. The loading screen and the frame-time
 * text skip the world and draw straight through the UI renderer. Pixel positions here count y
 * upwards from the bottom edge.
 */
#include "platform/render/FrameRenderer.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Content.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/WorldBar.h"
#include "platform/WorldLabel.h"
#include "platform/render/ParticleRenderer.h"
#include "platform/render/RenderScene.h"

namespace lootvale::platform::render {

// `aspect` matters for the default view alone; a camera supplies its own projection matrix.
ViewSetup ViewFrom(const Camera* camera, float aspect) {
    ViewSetup v;
    if (!camera) {
        v.position = {0, 14, -16};
        v.view = glm::lookAtLH(v.position, glm::vec3(0), glm::vec3(0, 1, 0));
        v.projection = glm::perspectiveLH_NO(glm::radians(50.0f), aspect, 0.3f, 500.0f);
        v.forward = glm::normalize(-v.position);
    } else {
        v.position = camera->Position();
        v.forward = camera->Forward();
        v.view = camera->ViewMatrix();
        v.projection = camera->ProjectionMatrix();
    }
    // Centre the shadows where the view meets the ground, within reason.
    if (v.forward.y < -0.05f && v.position.y > 0)
        v.focusDistance = std::clamp(-v.position.y / v.forward.y, 4.0f, 30.0f);
    return v;
}

// Each step that fails sets `failure` and returns null, and the half-built object is freed with
// `f`. The font and atlas come first because UiRenderer::Create takes both.
std::unique_ptr<FrameRenderer> FrameRenderer::Create(const FrameRendererOptions& options,
                                                     FrameFailure& failure, std::string& error) {
    failure = FrameFailure::None;
    std::unique_ptr<FrameRenderer> f(new FrameRenderer());
    f->_captureSamples = options.captureSamples;

    std::filesystem::path fontFile;
    if (!options.font.empty()) {
        std::error_code ec;
        // The error_code overload does not throw, so a path that cannot be examined is reported as
        // missing too.
        if (!std::filesystem::is_regular_file(options.font, ec)) {
            failure = FrameFailure::MissingFont;
            error = "font " + options.font.string() + " does not exist";
            return nullptr;
        }
        fontFile = options.font;
    } else {
        fontFile = FindFont(FontSearchList({}, options.contentDir));
        if (fontFile.empty()) {
            failure = FrameFailure::MissingFont;
            error =
                "no UI font found (looked for DejaVuSans-Bold.ttf and DejaVuSans.ttf in $LOOTVALE_FONT, "
                "content/Fonts and the system font folders)";
            return nullptr;
        }
    }
    auto font = Font::LoadCached(fontFile, error);
    if (!font) {
        failure = FrameFailure::BadFont;
        return nullptr;
    }
    f->_fontFile = fontFile;

    auto atlas = std::make_shared<IconAtlas>();
    try {
        std::vector<IconSpec> specs;
        // Without content the list stays empty, and Build still succeeds with "white" alone.
        if (options.content) specs = IconAtlas::LoadSpecs(*options.content);
        InstallIconSizes(specs);
        if (!atlas->Build(specs, error)) {
            failure = FrameFailure::BadIcons;
            // Build names the icon but not where it came from, so the folder is put in front. A
            // ContentError from LoadSpecs is passed on as it stands.
            error = "content/Resources/Icons: " + error;
            return nullptr;
        }
    } catch (const ContentError& e) {
        failure = FrameFailure::BadIcons;
        error = e.what();
        return nullptr;
    }

    f->_renderer = Renderer::Create(options.renderer, error);
    if (!f->_renderer) {
        failure = FrameFailure::Gl;
        return nullptr;
    }
    f->_ui = UiRenderer::Create(atlas, font, options.renderer.dialect, error);
    if (!f->_ui) {
        failure = FrameFailure::Gl;
        return nullptr;
    }
    return f;
}

// Returns the number of UI draw calls for Render to add up. Bars are submitted before labels, so a
// label that overlaps a bar comes later in the overlay.
int FrameRenderer::DrawWorldOverlays(World& world, const Camera* camera, int width, int height) {
    RenderScene& scene = world.Service<RenderScene>();
    if (!camera || (scene.Labels().Count() == 0 && scene.Bars().Count() == 0)) return 0;
    // Same scale as a default canvas, so labels match the UI's sizes.
    float scale = Canvas::ScaleFor({static_cast<float>(width), static_cast<float>(height)},
                                   Canvas::kReferenceResolution, Canvas::kDefaultMatch);
    UiRenderer& ui = *_ui;
    ui.BeginOverlay(width, height);
    scene.Bars().ForEach([&](WorldBar& bar) {
        if (bar.HideWhenFull() && bar.Fill() >= 1.0f) return;
        glm::vec3 p = camera->WorldToScreenPoint(bar.Anchor());
        // An anchor at or behind the near plane is dropped; a point behind the camera would
        // otherwise project to a mirrored place on the screen.
        if (p.z <= camera->NearClip()) return;
        glm::vec2 size = bar.Size() * scale;
        glm::vec2 min = glm::vec2(p) - size * 0.5f;
        // The backing sticks out by 2 reference units on each side but at least one pixel: at
        // scale 0.25 the 0.5 is raised to 1. Moving the corner by `pad` and growing the size by
        // twice that keeps it centred on the fill.
        float pad = std::max(1.0f, 2.0f * scale);
        ui.Icon("bar_back", min - pad, size + pad * 2, bar.BackColor(), 1, scale);
        ui.Icon("bar_fill", min, size, bar.Color(), bar.Fill(), scale);
    });
    scene.Labels().ForEach([&](WorldLabel& label) {
        if (label.GetText().empty()) return;
        glm::vec3 p = camera->WorldToScreenPoint(label.Anchor());
        if (p.z <= camera->NearClip()) return;
        float px = label.FontSize() * scale;
        // The box is as wide as the screen and centred on the anchor, so centred text lands on the
        // anchor whatever its length. With width 1280 and p.x 300 it runs from -340 to 940.
        glm::vec2 box(static_cast<float>(width), px * 1.5f);
        ui.TextIn(label.GetText(), glm::vec2(p.x - box.x * 0.5f, p.y - box.y * 0.5f), box, px, label.Color(),
                  TextAlign::Center, false);
    });
    return ui.EndOverlay();
}

// With no main camera the world is still drawn from ViewFrom's default view, but DrawWorldOverlays
// draws nothing. Only RenderWorld is given `framebuffer`; the passes after it get no target of
// their own, so it has to run first.
void FrameRenderer::Render(World& world, GLuint framebuffer, int width, int height) {
    Ref<Camera> main = Camera::Main(world);
    Camera* camera = main.Get();
    // A minimised window can have height 0, hence the floor of 1.
    float aspect = static_cast<float>(width) / static_cast<float>(std::max(1, height));
    ViewSetup view = ViewFrom(camera, aspect);
    _renderer->RenderWorld(world, view, framebuffer, width, height);

    glm::mat4 viewProjection = view.projection * view.view;
    // The first two columns of the inverse view are the camera's right and up axes in world space,
    // which the particle pass takes along with the combined matrix.
    glm::mat4 inverseView = glm::inverse(view.view);
    glm::vec3 right = glm::normalize(glm::vec3(inverseView[0]));
    glm::vec3 up = glm::normalize(glm::vec3(inverseView[1]));
    // Plain assignment starts the count afresh each frame; the two passes below add to it.
    _uiCalls = ParticleRenderer::Draw(world, *_ui, viewProjection, right, up);
    _uiCalls += DrawWorldOverlays(world, camera, width, height);
    _uiCalls += _ui->DrawWidgets(world, width, height);
}

Bitmap FrameRenderer::Capture(World& world, int width, int height, std::string& error) {
    // The target is kept between calls and made again only when the size changes or it is not
    // valid.
    if (_capture.Width() != width || _capture.Height() != height || !_capture.Valid()) {
        if (!_capture.Create(width, height, _captureSamples, error)) return {};
    }
    Input& input = world.GetInput();
    glm::ivec2 screen(input.ScreenWidth(), input.ScreenHeight());
    Ref<Camera> main = Camera::Main(world);
    std::shared_ptr<platform::RenderTarget> previous;
    // A null previous target is remembered and put back like any other. The camera is looked up
    // again after drawing, and the restore is skipped if the reference has become null.
    if (Camera* c = main.Get()) {
        previous = c->GetRenderTarget();
        c->SetRenderTarget(
            std::make_shared<platform::RenderTarget>(platform::RenderTarget{width, height, "capture", 24}));
    }
    // The UI lays out against the screen size: make the picture the screen while drawing.
    input.SetScreenSize(width, height);
    Render(world, _capture.DrawFramebuffer(), width, height);
    Bitmap picture = _capture.Read();
    input.SetScreenSize(screen.x, screen.y);
    if (Camera* c = main.Get()) c->SetRenderTarget(previous);
    // GL errors are logged and do not fail the capture. TakeGlErrors returns whatever is pending,
    // so an error raised before this call can show up here as well.
    std::string glErrors = TakeGlErrors();
    if (!glErrors.empty()) Log::Warning("drawing the picture raised " + glErrors);
    return picture;
}

// Binds and clears the framebuffer itself, as no world pass runs before it. The draw calls are not
// added to `_uiCalls`.
void FrameRenderer::DrawLoadingScreen(float progress, const std::string& caption, GLuint framebuffer,
                                      int width, int height) {
    // NaN is replaced first because std::clamp would let it through: both of its comparisons are
    // false.
    progress = std::clamp(std::isnan(progress) ? 0.0f : progress, 0.0f, 1.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    const Environment& env = _renderer->GetEnvironment();
    glClearColor(env.skyTop.r, env.skyTop.g, env.skyTop.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    float scale = Canvas::ScaleFor({static_cast<float>(width), static_cast<float>(height)},
                                   Canvas::kReferenceResolution, Canvas::kDefaultMatch);
    UiRenderer& ui = *_ui;
    ui.BeginOverlay(width, height);
    glm::vec2 screen(static_cast<float>(width), static_cast<float>(height));
    ui.FillRect({0, 0}, {screen.x, screen.y * 0.45f}, glm::vec4(env.skyHorizon, 1));
    ui.TextIn("Lootvale", {0, screen.y * 0.55f}, {screen.x, 200 * scale}, 150 * scale, {1, 1, 1, 1},
              TextAlign::Center);
    // The narrower limit wins: at scale 1 a screen 1000 wide gets a bar of 700, not 800, starting
    // at x = 150.
    glm::vec2 barSize(std::min(screen.x * 0.7f, 800 * scale), 44 * scale);
    glm::vec2 barMin((screen.x - barSize.x) * 0.5f, screen.y * 0.3f);
    ui.Icon("bar_back", barMin, barSize, {0.12f, 0.14f, 0.2f, 0.85f}, 1, scale);
    float pad = 6 * scale;
    ui.Icon("bar_fill", barMin + pad, barSize - pad * 2, {1.0f, 0.78f, 0.25f, 1}, progress, scale);
    // The caption box starts 90 units below the bar and is 70 high, which leaves a gap of 20.
    ui.TextIn(caption, {0, barMin.y - 90 * scale}, {screen.x, 70 * scale}, 44 * scale, {0.15f, 0.2f, 0.3f, 1},
              TextAlign::Center);
    ui.EndOverlay();
}

// Neither binds nor clears a framebuffer, so it must come after the picture it covers.
void FrameRenderer::DrawFrameOverlay(const std::string& text, int width, int height) {
    UiRenderer& ui = *_ui;
    // Text is 3% of the shorter side, never under 12 pixels. On a 1000 x 1000 screen that is 30,
    // so two lines need a box 480 wide and 75 + 18 = 93 high, with its lower-left corner at (12,
    // 895).
    float px = std::max(12.0f, static_cast<float>(std::min(width, height)) * 0.03f);
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    glm::vec2 box(px * 16, px * 1.25f * static_cast<float>(lines) + px * 0.6f);
    glm::vec2 min(px * 0.4f, static_cast<float>(height) - box.y - px * 0.4f);
    ui.BeginOverlay(width, height);
    ui.FillRect(min, box, {0, 0, 0, 0.55f});
    ui.TextIn(text, min + glm::vec2(px * 0.4f, 0), box - glm::vec2(px * 0.8f, 0), px, {1, 1, 1, 1},
              TextAlign::Left, false);
    ui.EndOverlay();
}

}  // namespace lootvale::platform::render

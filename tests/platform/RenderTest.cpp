// The renderer against what it draws: pictures rendered offscreen (SDL's offscreen driver, Mesa
// llvmpipe) and read back, the UI hit test against the drawn rectangles, the window's event
// handling with synthetic SDL events, procedural meshes, the icon atlas, and the binary's
// picture path with its exit statuses.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <glm/geometric.hpp>

#include "platform/Camera.h"
#include "platform/Content.h"
#include "platform/Log.h"
#include "platform/MeshGroup.h"
#include "platform/MeshRenderer.h"
#include "platform/PlatformTypes.h"
#include "platform/Ui.h"
#include "platform/Window.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/IconAtlas.h"
#include "platform/render/Mesh.h"
#include "platform/render/SpriteBatch.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;
using render::Bitmap;
using render::FrameRenderer;

// One hidden offscreen GL context and one renderer for the whole suite: making them (and baking
// the font and icons) takes longer than every test here together.
class RenderTest : public ::testing::Test {
public:
    // Runs once before the first test of the suite. A window that cannot be opened leaves s_window
    // null and SetUp then skips the tests, while a renderer that cannot be created leaves
    // s_renderer null with s_window set, which SetUp reports as a failure. So a machine without GL
    // passes, but a broken shader or font does not go unnoticed. The release calls hand ownership
    // to the static pointers, and TearDownTestSuite deletes them.
    static void SetUpTestSuite() {
        RegisterPlatformTypes();
        WindowOptions options;
        options.offscreen = true;
        options.width = 16;
        options.height = 16;
        WindowFailure failure = WindowFailure::None;
        s_window = Window::Open(options, failure, s_skipReason).release();
        if (!s_window) return;
        s_content = new Content(LOOTVALE_SOURCE_CONTENT);
        render::FrameRendererOptions ro;
        ro.content = s_content;
        ro.contentDir = LOOTVALE_SOURCE_CONTENT;
        ro.renderer.shadowMapSize = 512;
        ro.captureSamples = 0;  // exact edges: the hit test compares pixel rows and columns
        render::FrameFailure ff = render::FrameFailure::None;
        s_renderer = FrameRenderer::Create(ro, ff, s_rendererError).release();
    }
    // Runs even when SetUpTestSuite returned early, which works because deleting a null pointer
    // does nothing. The renderer goes first: it was given a pointer to s_content and was created
    // in the window's GL context, so both must outlive it.
    static void TearDownTestSuite() {
        Image::SetSpriteSizeProvider({});  // the renderer installed the icons' sizes
        delete s_renderer;
        delete s_content;
        delete s_window;
        s_renderer = nullptr;
        s_content = nullptr;
        s_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

protected:
    // GTEST_SKIP and a failed ASSERT in SetUp both keep the test body from running, so the bodies
    // may use Renderer() and Capture() without checking the pointers again.
    void SetUp() override {
        if (!s_window) GTEST_SKIP() << "no GL context can be made here: " << s_skipReason;
        ASSERT_NE(s_renderer, nullptr) << s_rendererError;
    }
    FrameRenderer& Renderer() { return *s_renderer; }
    // Sets the world's screen size to the picture's size first, so UI layout, hit testing and the
    // drawn pixels use the same dimensions. The check is an EXPECT because ASSERT macros cannot be
    // used in a function that returns a value; after a failure the caller goes on with an empty
    // bitmap.
    Bitmap Capture(World& world, int w, int h) {
        world.GetInput().SetScreenSize(w, h);
        std::string error;
        Bitmap b = s_renderer->Capture(world, w, h, error);
        EXPECT_FALSE(b.Empty()) << error;
        return b;
    }

    static Window* s_window;
    static Content* s_content;
    static FrameRenderer* s_renderer;
    static std::string s_skipReason;
    static std::string s_rendererError;
};
Window* RenderTest::s_window = nullptr;
Content* RenderTest::s_content = nullptr;
FrameRenderer* RenderTest::s_renderer = nullptr;
std::string RenderTest::s_skipReason;
std::string RenderTest::s_rendererError;

// Maps bytes 0..255 to 0..1 and drops alpha, so a picture's pixel can be compared with the colours
// written in the scenes.
glm::vec3 Rgb(glm::u8vec4 p) { return glm::vec3(p.r, p.g, p.b) / 255.0f; }

// Index of the palette colour closest in hue and saturation (lighting changes brightness).
size_t Nearest(glm::vec3 c, const std::vector<glm::vec3>& palette) {
    // Takes the grey part out of a colour and keeps only the direction of what is left. For
    // example {0.9, 0.15, 0.15} has the mean 0.4 and becomes {0.5, -0.25, -0.25}; at half the
    // brightness it becomes {0.25, -0.125, -0.125}, which normalizes to the same vector. A grey
    // has nothing left to normalize and gives zero instead of a division by zero.
    auto direction = [](glm::vec3 v) {
        glm::vec3 centred = v - glm::vec3((v.r + v.g + v.b) / 3.0f);
        return glm::length(centred) > 1e-4f ? glm::normalize(centred) : glm::vec3(0);
    };
    size_t best = 0;
    // Dot products of these directions lie between -1 and 1, so starting at -2 makes the first
    // entry win at least once. Equal scores keep the earlier index, and a grey pixel, which scores
    // 0 against everything, yields index 0.
    float bestScore = -2;
    for (size_t i = 0; i < palette.size(); ++i) {
        float score = glm::dot(direction(c), direction(palette[i]));
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

// Image row/column of a world point as the main camera sees it.
glm::ivec2 PixelOf(World& world, glm::vec3 p, int height) {
    // Screen points count y upwards from the bottom and picture rows count downwards from the top,
    // hence the flip: in a picture 128 high, y 0.5 is row 127 and y 127.5 is row 0. The world
    // needs a main camera, since the result of Main is used unchecked.
    glm::vec3 s = Camera::Main(world)->WorldToScreenPoint(p);
    return {static_cast<int>(std::floor(s.x)), height - 1 - static_cast<int>(std::floor(s.y))};
}

// One object of the picture test. The mesh name also serves as the object's name, and position,
// scale and colour are written into the scene's JSON.
struct ShapeCase {
    const char* mesh;
    glm::vec3 position;
    float scale;
    glm::vec3 color;
    glm::vec3 probe;  // where on the unit shape to look (the torus has a hole in the middle)
};

// Builds a scene as JSON, with a camera 20 units up looking straight down on two rows of shapes
// and a half-filled image across the top. It then checks single pixels: one for each shape, and a
// few in and below the bar.
TEST_F(RenderTest, ObjectsAndAHalfFilledImageShowTheirColoursWhereTheyAre) {
    // Probes are multiplied by the scale before they are added to the position. The torus probe of
    // 0.375 at scale 4 moves the look-up 1.5 units to x 4.5, onto the ring instead of into the
    // hole. The cone's probe of 0.15 at scale 2 moves 0.3 units off the tip, onto the slope.
    const std::array<ShapeCase, 7> shapes{{
        {"Box", {-4.5f, 0, 3}, 2, {0.9f, 0.15f, 0.15f}, {}},
        {"Sphere", {-1.5f, 0, 3}, 2, {0.15f, 0.8f, 0.2f}, {}},
        {"Capsule", {1.5f, 0, 3}, 1.5f, {0.15f, 0.3f, 0.95f}, {}},
        {"Cylinder", {4.5f, 0, 3}, 2, {0.95f, 0.85f, 0.1f}, {}},
        {"Cone", {-4.5f, 0, -2}, 2, {0.85f, 0.2f, 0.85f}, {0, 0, 0.15f}},
        {"Plane", {-1.5f, 0, -2}, 2, {0.1f, 0.85f, 0.85f}, {}},
        {"Torus", {3, 0, -2.5f}, 4, {1.0f, 0.55f, 0.1f}, {0.375f, 0, 0}},
    }};
    // The bar's anchors stretch it over the full width at the top edge, so its width of 0 adds
    // nothing to the stretch and 220 is its height in reference units.
    std::string objects =
        R"({"name": "Camera", "position": [0, 20, 0], "rotation": [90, 0, 0],
            "components": [{"type": "Camera", "_fieldOfView": 45, "_isMain": true}]},
           {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
             {"name": "Bar", "components": [
               {"type": "Widget", "_anchorMin": [0, 1], "_anchorMax": [1, 1], "_pivot": [0.5, 1], "_size": [0, 220]},
               {"type": "Image", "_color": [1, 1, 1, 1], "_fillAmount": 0.5}]}]})";
    // Every entry starts with a comma because it follows the camera and the canvas already in the
    // list. snprintf cuts off what does not fit in the buffer, which would leave broken JSON, so a
    // longer template needs a larger buffer.
    for (const ShapeCase& s : shapes) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer,
                      R"(,{"name": "%s", "position": [%g, %g, %g], "scale": [%g, %g, %g], "components": [
                           {"type": "MeshRenderer", "_mesh": "%s", "_color": [%g, %g, %g, 1]}]})",
                      s.mesh, s.position.x, s.position.y, s.position.z, s.scale, s.scale, s.scale, s.mesh,
                      s.color.r, s.color.g, s.color.b);
        objects += buffer;
    }
    TestWorld w;
    w.LoadJson(R"({"objects": [)" + objects + "]}");
    constexpr int kSize = 128;
    // Set before the step, so that the frame already runs at the size the picture is taken in.
    w->GetInput().SetScreenSize(kSize, kSize);
    w.Step();
    Bitmap picture = Capture(w.World(), kSize, kSize);
    ASSERT_EQ(picture.width, kSize);
    // Setting this variable to a directory keeps the picture for a look by eye. The result of the
    // save is ignored on purpose of the test's outcome: a directory that cannot be written does
    // not fail it.
    if (const char* keep = std::getenv("LOOTVALE_KEEP_PICTURES")) {
        std::string ignored;
        render::SavePng(std::filesystem::path(keep) / "render-test-shapes.png", picture, ignored);
    }

    std::vector<glm::vec3> palette;
    for (auto& s : shapes) palette.push_back(s.color);
    // The background gets the last index, 7, which no shape has. Without it, a shape that was not
    // drawn could still pass when its own colour happened to be the closest one to the background.
    palette.push_back(Rgb(picture.Pixel(kSize / 2, kSize / 2 + 6)));  // the background between the rows
    // The palette was filled in the order of the shapes, so the nearest colour's index must equal
    // the shape's own index.
    for (size_t i = 0; i < shapes.size(); ++i) {
        glm::ivec2 px = PixelOf(w.World(), shapes[i].position + shapes[i].probe * shapes[i].scale, kSize);
        glm::vec3 seen = Rgb(picture.Pixel(px.x, px.y));
        EXPECT_EQ(Nearest(seen, palette), i) << shapes[i].mesh << " at pixel (" << px.x << ", " << px.y
                                             << ") looks " << seen.r << " " << seen.g << " " << seen.b;
    }

    // The bar spans the top 220 reference units; fill 0.5 draws only its left half.
    float scale = Canvas::ScaleFor({kSize, kSize}, Canvas::kReferenceResolution, Canvas::kDefaultMatch);
    // Half the bar's height in pixels, counted from the top row, so the samples sit midway between
    // its upper and lower edge.
    int barRow = static_cast<int>(220 * scale / 2);
    // Columns 32 and 96 of 128 lie well to either side of column 64, where a fill of one half
    // ends.
    glm::u8vec4 left = picture.Pixel(kSize / 4, barRow), right = picture.Pixel(kSize * 3 / 4, barRow);
    EXPECT_GE(std::min({left.r, left.g, left.b}), 250) << "the filled half is the image's white";
    EXPECT_LT(std::min({right.r, right.g, right.b}), 240) << "the unfilled half shows what is behind";
    // The pixel compared with lies one bar height further down, about 330 units from the top,
    // which is clear of the bar's lower edge at 220.
    EXPECT_EQ(right, picture.Pixel(kSize * 3 / 4, barRow + static_cast<int>(220 * scale)))
        << "the unfilled half is the plain background";

    // What is saved as PNG is exactly the picture.
    TempDir dir;
    std::string error;
    ASSERT_TRUE(render::SavePng(dir.Path() / "shot.png", picture, error)) << error;
    std::ifstream in(dir.Path() / "shot.png", std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line declares a
    // function named bytes instead of a vector.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto decoded = render::DecodePng(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, kSize);
    EXPECT_EQ(decoded->rgba, picture.rgba);
}

// The rectangle a button is drawn in is the one that takes its clicks, portrait and landscape.
TEST_F(RenderTest, ButtonTakesClicksExactlyWhereItIsDrawn) {
    // One size is taller than wide and the other wider than tall, so the canvas scale is tried
    // with both proportions.
    const glm::ivec2 sizes[] = {{96, 160}, {200, 120}};
    for (glm::ivec2 size : sizes) {
        SCOPED_TRACE("screen " + std::to_string(size.x) + "x" + std::to_string(size.y));
        TestWorld w;
        // The pivot {0, 1} is the button's top left corner, so from the anchor the rectangle grows
        // to the right and down. The placement is off centre in both directions, which means that
        // a flipped axis would move it visibly.
        w.LoadJson(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Press", "components": [
              {"type": "Widget", "_anchorMin": [0.3, 0.6], "_anchorMax": [0.3, 0.6], "_pivot": [0, 1],
               "_position": [-40, 25], "_size": [460, 330]},
              {"type": "Image", "_color": [1, 0, 1, 1]}, {"type": "Button"}]}]}]})");
        w->GetInput().SetScreenSize(size.x, size.y);
        w.Step();
        int clicks = 0;
        auto button = w.Find("Canvas/Press").GetComponent<Button>();
        // The handler captures the local counter by reference; the world that holds it is
        // destroyed within the same loop pass.
        button->AddClickHandler(nullptr, [&] { ++clicks; });
        Bitmap picture = Capture(w.World(), size.x, size.y);

        // Starts inside out, with lo past the far edges and hi before the first pixel. If no pixel
        // matches, hi.x stays below lo.x and the assertion after the loops stops the test.
        glm::ivec2 lo(size.x, size.y), hi(-1, -1);  // drawn columns, and rows counted from the bottom
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                glm::u8vec4 p = picture.Pixel(x, y);
                if (p.r > 200 && p.b > 200 && p.g < 60) {
                    // Bitmap rows run from the top, while ScreenRect and SetPointer count from the
                    // bottom. In a picture 160 high, row 0 becomes 159.
                    int up = size.y - 1 - y;
                    lo = glm::min(lo, glm::ivec2(x, up));
                    hi = glm::max(hi, glm::ivec2(x, up));
                }
            }
        ASSERT_GE(hi.x, lo.x) << "the button is drawn";
        // lo and hi are pixel indices, while the rectangle has edges. Columns 10 to 19 cover the
        // span from 10 to 20, hence the 1 added to hi. A tolerance of one pixel allows for layout
        // edges that fall between pixels.
        UiRect rect = button->GetComponent<Widget>()->ScreenRect();
        EXPECT_NEAR(lo.x, rect.min.x, 1.0f);
        EXPECT_NEAR(lo.y, rect.min.y, 1.0f);
        EXPECT_NEAR(hi.x + 1, rect.Max().x, 1.0f);
        EXPECT_NEAR(hi.y + 1, rect.Max().y, 1.0f);

        struct Tap {
            glm::vec2 at;
            bool inside;
        };
        // The centre of the drawn area in the same edge coordinates: columns 10 to 19 give (10 +
        // 19 + 1) / 2 = 15.
        glm::vec2 mid = (glm::vec2(lo) + glm::vec2(hi) + 1.0f) * 0.5f;
        // Each tap aims at the centre of the second pixel inside or outside an edge, which leaves
        // the pixel at the edge itself out of the test. With drawn columns 10 to 19 the taps are
        // at 11.5 and 18.5 inside, and at 8.5 and 21.5 outside.
        const Tap taps[] = {
            {{lo.x + 1.5f, mid.y}, true},  {{lo.x - 1.5f, mid.y}, false}, {{hi.x - 0.5f, mid.y}, true},
            {{hi.x + 2.5f, mid.y}, false}, {{mid.x, lo.y + 1.5f}, true},  {{mid.x, lo.y - 1.5f}, false},
            {{mid.x, hi.y - 0.5f}, true},  {{mid.x, hi.y + 2.5f}, false},
        };
        for (const Tap& t : taps) {
            int before = clicks;
            // Press and release each get a step of their own, so the UI sees the pointer go down
            // in one frame and come up in a later one. Comparing with the count from before the
            // tap keeps earlier clicks out of the result.
            w->GetInput().SetPointer(true, t.at);
            w.Step();
            w->GetInput().SetPointer(false, t.at);
            w.Step();
            EXPECT_EQ(clicks - before, t.inside ? 1 : 0) << "tap at (" << t.at.x << ", " << t.at.y << ")";
        }
    }
}

// Only checks that the shaders build: both Create calls return null on failure and put the
// driver's message in error. Nothing is drawn with the results.
TEST_F(RenderTest, ShadersAlsoBuildAsGlslEs300) {
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    // epoxy reports the version as ten times the major number plus the minor one, so 43 is OpenGL
    // 4.3, where ES 3.0 compatibility became part of the core. Older contexts may still offer it
    // as an extension.
    bool es3 = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_ES3_compatibility");
    if (!es3) GTEST_SKIP() << "this driver cannot compile GLSL ES 3.00 in a desktop context";
    render::RendererOptions options;
    options.dialect = render::GlslDialect::Es300;
    options.shadowMapSize = 0;
    std::string error;
    EXPECT_NE(render::Renderer::Create(options, error), nullptr) << error;
    EXPECT_NE(render::SpriteBatch::Create(render::GlslDialect::Es300, error), nullptr) << error;
}

// Thirty objects share three meshes and five shades of red. As 3 and 5 have no common factor,
// there are 15 different pairs of mesh and colour; a renderer that split its groups by colour
// would report 15 groups instead of 3.
TEST_F(RenderTest, DrawsEachMeshOncePerFrameWhateverTheMaterials) {
    TestWorld w;
    std::string objects = R"({"name": "Camera", "position": [0, 10, -12], "rotation": [40, 0, 0],
                              "components": [{"type": "Camera", "_isMain": true}]})";
    const char* meshes[] = {"Box", "Sphere", "Cone"};
    for (int i = 0; i < 30; ++i)
        objects += std::string(R"(,{"name": "O", "position": [)") + std::to_string(i % 6 - 3) + ", 0, " +
                   std::to_string(i / 6) + R"(], "components": [{"type": "MeshRenderer", "_mesh": ")" +
                   meshes[i % 3] + R"(", "_color": [)" + std::to_string((i % 5) / 5.0) +
                   R"(, 0.5, 0.5, 1]}]})";
    w.LoadJson(R"({"objects": [)" + objects + "]}");
    w.Step();
    Capture(w.World(), 32, 32);
    // The numbers describe the latest capture, so they are read after it and before anything else
    // is drawn.
    const render::RenderStats& stats = Renderer().Stats();
    EXPECT_EQ(stats.instances, 30u);
    EXPECT_EQ(stats.groups, 3u);
    EXPECT_EQ(stats.shadowDrawCalls, 3);
    EXPECT_EQ(stats.drawCalls, 1 + 3 + 3) << "sky, then each mesh once for shadows and once lit";
}

// A group's parts are drawn exactly where children with the same transforms would be, under a
// turned and unevenly scaled object; hidden, switched off or see-through parts draw nothing.
TEST_F(RenderTest, MeshGroupPartsDrawExactlyWhereChildObjectsWould) {
    // The camera and the parent's transform are shared strings, so the two scenes can differ only
    // in how the parts are described.
    const std::string camera = R"({"name": "Camera", "position": [0, 6, -6], "rotation": [45, 0, 0],
                                   "components": [{"type": "Camera", "_isMain": true}]})";
    // Uneven scale on the parent combined with a turned child gives a sheared result that no
    // single position, rotation and scale can express. A group that multiplied these values one by
    // one instead of combining matrices would draw the head differently.
    const std::string model = R"("name": "Model", "position": [0.5, 0, 1], "rotation": [0, 35, 10],
                                 "scale": [1.2, 0.8, 1])";
    const std::string asChildren = camera + R"(,{)" + model + R"(, "children": [
        {"name": "Torso", "position": [0, 1, 0], "scale": [1, 1.4, 0.6],
         "components": [{"type": "MeshRenderer", "_color": "#7a5230"}]},
        {"name": "Head", "position": [0, 2.1, 0.1], "rotation": [0, 20, 0], "scale": 0.8,
         "components": [{"type": "MeshRenderer", "_mesh": "Sphere", "_color": "#7cc35a",
                         "_emission": "#7cc35a40", "_castShadows": false}]}]})";
    const std::string asGroup =
        camera + R"(,{)" + model + R"(, "components": [{"type": "MeshGroup", "_parts": [
        {"_name": "Torso", "_position": [0, 1, 0], "_scale": [1, 1.4, 0.6], "_color": "#7a5230"},
        {"_name": "Head", "_mesh": "Sphere", "_position": [0, 2.1, 0.1], "_rotation": [0, 20, 0],
         "_scale": [0.8, 0.8, 0.8], "_color": "#7cc35a", "_emission": "#7cc35a40", "_castShadows": false}]}]})";
    constexpr int kSize = 64;
    // Gives each picture a fresh world, so no change leaks into the next one. The change is
    // applied after loading and before the step, and Renderer().Stats() afterwards belongs to this
    // drawing.
    auto draw = [&](const std::string& objects, auto&& change) {
        TestWorld w;
        w.LoadJson(R"({"objects": [)" + objects + "]}");
        change(w);
        w.Step();
        return Capture(w.World(), kSize, kSize);
    };
    auto keep = [](TestWorld&) {};

    Bitmap children = draw(asChildren, keep);
    // Copied as a value because the next draw replaces the renderer's numbers.
    const size_t childInstances = Renderer().Stats().instances;
    Bitmap group = draw(asGroup, keep);
    EXPECT_EQ(Renderer().Stats().instances, childInstances);
    EXPECT_EQ(group.rgba, children.rgba);
    // The picture without any model. It proves that the equality above did not come from two empty
    // views, and it is what every hidden case must match.
    const Bitmap empty = draw(camera, keep);
    ASSERT_NE(group.rgba, empty.rgba) << "the model is in view";

    struct Case {
        const char* name;
        std::function<void(TestWorld&)> change;
    };
    // Each entry hides the model by another route: the group's visibility, the object, the
    // component, and an alpha of 0 on all parts.
    const Case hidden[] = {
        {"hidden", [](TestWorld& w) { w.Find("Model").GetComponent<MeshGroup>()->SetVisible(false); }},
        {"object switched off", [](TestWorld& w) { w.Find("Model").SetActive(false); }},
        {"component switched off",
         [](TestWorld& w) { w.Find("Model").GetComponent<MeshGroup>()->SetEnabled(false); }},
        {"see-through parts",
         [](TestWorld& w) {
             for (MeshPart& part : w.Find("Model").GetComponent<MeshGroup>()->Parts())
                 part.SetColor({1, 1, 1, 0});
         }},
    };
    for (const Case& c : hidden) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draw(asGroup, c.change).rgba, empty.rgba);
        // A matching picture alone would also allow parts that are submitted but leave no trace;
        // the count shows that they are not submitted at all.
        EXPECT_EQ(Renderer().Stats().instances, 0u);
    }
    // Back on, it draws again.
    Bitmap again = draw(asGroup, [](TestWorld& w) {
        // Off and on again happen before a single step, so switching back must fully restore the
        // drawing within the same frame.
        w.Find("Model").SetActive(false);
        w.Find("Model").SetActive(true);
    });
    EXPECT_EQ(again.rgba, children.rgba);
}

// ---- window events: no GL needed ----

SDL_Event WindowEvent(Uint8 which) {
    // These helpers build events by hand and the tests pass them straight to Handle, without SDL's
    // queue. The braces zero every field that is not set here.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    return e;
}
SDL_Event AppEvent(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}
SDL_Event KeyEvent(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    return e;
}

// Each case sends the events of leaving, checks that time and keys stand still, then sends the
// events of returning one by one. The pause may end only with the last of them.
TEST(WindowEventsTest, LosingFocusOrGoingAwayStopsGameTimeAndInputUntilAllAreBack) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> away;
        std::vector<SDL_Event> back;
    };
    const Case cases[] = {
        {"focus", {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}},
        {"minimised", {WindowEvent(SDL_WINDOWEVENT_MINIMIZED)}, {WindowEvent(SDL_WINDOWEVENT_RESTORED)}},
        {"background",
         {AppEvent(SDL_APP_WILLENTERBACKGROUND), AppEvent(SDL_APP_DIDENTERBACKGROUND)},
         {AppEvent(SDL_APP_WILLENTERFOREGROUND), AppEvent(SDL_APP_DIDENTERFOREGROUND)}},
        // Minimising also takes the focus; the game resumes only once both are back.
        {"minimised and unfocused",
         {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_MINIMIZED)},
         {WindowEvent(SDL_WINDOWEVENT_RESTORED), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        WindowEvents events(w.World());
        // Half speed rather than 1, so that a resume which simply set the scale to 1 would be
        // caught. The pause has to set it to 0 and bring back 0.5.
        w->SetTimeScale(0.5f);  // the game's own slow motion survives the pause
        // W is held down before leaving. Its key-up would go to another window, so the pause
        // itself has to release it.
        events.Handle(KeyEvent(SDLK_w, true));
        w.Step();
        ASSERT_TRUE(w->GetInput().GetKey(KeyCode::W));

        for (size_t i = 0; i < c.away.size(); ++i) events.Handle(c.away[i]);
        EXPECT_TRUE(events.Paused());
        double paused = w->Clock().time;
        events.Handle(KeyEvent(SDLK_a, true));  // ignored while away
        w.Step(30);
        EXPECT_EQ(w->Clock().time, paused);
        EXPECT_EQ(w->Clock().timeScale, 0.0f);
        EXPECT_FALSE(w->GetInput().GetKey(KeyCode::W)) << "keys held when leaving are released";
        EXPECT_FALSE(w->GetInput().GetKey(KeyCode::A));

        // Runs over all but the last return event. Cases with one such event skip the loop; with
        // two, the game must still be paused after the first.
        for (size_t i = 0; i + 1 < c.back.size(); ++i) {
            events.Handle(c.back[i]);
            EXPECT_TRUE(events.Paused()) << "still away after the first of the return events";
        }
        events.Handle(c.back.back());
        EXPECT_FALSE(events.Paused());
        EXPECT_EQ(w->Clock().timeScale, 0.5f);
        w.Step(6);
        // Six steps at half speed advance the game's clock by three steps' worth of time.
        // Measuring from the paused time also shows that the time spent away is not caught up on
        // return.
        EXPECT_NEAR(w->Clock().time - paused, 6 * lootvale::testing::kStep * 0.5, 1e-6);
    }
}

TEST(WindowEventsTest, PointerIsInPixelsFromTheBottomLeftAndAQuickTapLastsAFrame) {
    TestWorld w;
    WindowEvents events(w.World());
    // The first size is in points, as mouse events give it, and the second in pixels, as the game
    // wants it. The mouse at {10, 20} becomes x = 10 * 2 = 20 and y = 1600 - 20 * 2 = 1560.
    events.SetSizes({450, 800}, {900, 1600});  // a high-DPI screen: two pixels per point

    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 10;
    down.button.y = 20;
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    // Press and release between two frames: the game still sees the press for one frame.
    events.BeginFrame();
    // Both events arrive before the step, yet the release must show only after the next
    // BeginFrame. Applied at once, it would cancel the press before the game had looked at it.
    events.Handle(down);
    events.Handle(up);
    w.Step();
    EXPECT_TRUE(w->GetInput().PointerDown());
    EXPECT_EQ(w->GetInput().PointerPosition(), glm::vec2(20, 1560));
    events.BeginFrame();
    w.Step();
    EXPECT_TRUE(w->GetInput().PointerUp());

    // Touch: the first finger is the pointer; a second one changes nothing.
    SDL_Event finger{};
    // SDL gives finger positions as fractions of the window, from the top left. {0.5, 0.25} of 900
    // by 1600 pixels is x 450 and y 1600 - 400 = 1200.
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 7;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    // Differs in id and x only. Had it taken over the pointer, x would read 810 instead of 450.
    SDL_Event other = finger;
    other.tfinger.fingerId = 8;
    other.tfinger.x = 0.9f;
    events.BeginFrame();
    events.Handle(finger);
    events.Handle(other);
    w.Step();
    EXPECT_TRUE(w->GetInput().PointerHeld());
    EXPECT_EQ(w->GetInput().PointerPosition(), glm::vec2(450, 1200));
    other.type = SDL_FINGERUP;
    events.BeginFrame();
    events.Handle(other);
    w.Step();
    EXPECT_TRUE(w->GetInput().PointerHeld()) << "lifting the second finger does not end the press";
    // SDL's mouse copy of a touch must not press a second time.
    SDL_Event copy = down;
    // The copy sent here is a release, so if it were not filtered by its device id, it would end
    // the press that finger 7 still holds.
    copy.button.which = SDL_TOUCH_MOUSEID;
    copy.type = SDL_MOUSEBUTTONUP;
    events.BeginFrame();
    events.Handle(copy);
    w.Step();
    EXPECT_TRUE(w->GetInput().PointerHeld());
    finger.type = SDL_FINGERUP;
    events.BeginFrame();
    events.Handle(finger);
    w.Step();
    EXPECT_TRUE(w->GetInput().PointerUp());
}

// ---- meshes ----

TEST(MeshTest, EveryShapeIsWoundAndLitFromOutsideWithinItsDocumentedSize) {
    // Checks the bounds of each generated mesh and then every triangle, using a reference point
    // inside the solid to tell outside from inside.
    struct Case {
        render::MeshShape shape;
        glm::vec3 extent;                    // bounds are -extent/2 .. +extent/2
        // For a triangle's centre this returns a point that the surface should face away from. The
        // origin is enough for the box and the sphere. The capsule uses its inner segment from
        // -0.5 to 0.5, the plane a point below it so that up counts as outside, and the torus the
        // circle of radius 0.375 in the middle of its tube, because its inner wall faces the
        // origin.
        glm::vec3 (*core)(glm::vec3 point);  // the nearest point inside the solid's middle
    };
    auto origin = [](glm::vec3) { return glm::vec3(0); };
    const Case cases[] = {
        {render::MeshShape::Box, {1, 1, 1}, origin},
        {render::MeshShape::Sphere, {1, 1, 1}, origin},
        {render::MeshShape::Capsule,
         {1, 2, 1},
         [](glm::vec3 p) { return glm::vec3(0, std::clamp(p.y, -0.5f, 0.5f), 0); }},
        {render::MeshShape::Cylinder, {1, 1, 1}, [](glm::vec3 p) { return glm::vec3(0, p.y * 0.5f, 0); }},
        {render::MeshShape::Cone, {1, 1, 1}, [](glm::vec3) { return glm::vec3(0, -0.25f, 0); }},
        {render::MeshShape::Plane, {1, 0, 1}, [](glm::vec3 p) { return glm::vec3(p.x, -1, p.z); }},
        {render::MeshShape::Torus,
         {1, 0.25f, 1},
         [](glm::vec3 p) { return glm::normalize(glm::vec3(p.x, 0, p.z)) * 0.375f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(render::MeshShapeName(c.shape));
        render::MeshData m = render::MakeMesh(c.shape);
        ASSERT_GT(m.TriangleCount(), 0u);
        EXPECT_LT(glm::length(m.boundsMax - c.extent * 0.5f), 1e-4f);
        EXPECT_LT(glm::length(m.boundsMin + c.extent * 0.5f), 1e-4f);
        size_t wrong = 0;
        // Indices come in threes, one triangle each. Bad ones are counted rather than reported
        // singly, so a shape that is wound the wrong way gives one message and not hundreds.
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            const auto& a = m.vertices[m.indices[t]];
            const auto& b = m.vertices[m.indices[t + 1]];
            const auto& d = m.vertices[m.indices[t + 2]];
            // The cross product of the two edges points to the side from which the corners run
            // counter-clockwise. It has to agree with the stored normal, or face culling and
            // lighting would disagree about the front.
            glm::vec3 winding = glm::cross(b.position - a.position, d.position - a.position);
            glm::vec3 centre = (a.position + b.position + d.position) / 3.0f;
            bool unit = std::abs(glm::length(a.normal) - 1) < 1e-4f;
            bool wound = glm::dot(winding, a.normal) > 0;
            // The normal is that of the triangle's first corner, measured against the line from
            // the core point to the triangle's centre. A positive product means that it points out
            // of the solid.
            bool outward = glm::dot(a.normal, centre - c.core(centre)) > 0;
            if (!unit || !wound || !outward) ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << "triangles with a bad normal or winding";
    }
}

// ---- icons ----

TEST(IconAtlasTest, ContentDescribesEveryIconTheGameNames) {
    // Repeated in the tests that read content without the RenderTest fixture, because each of them
    // may be run alone through a filter.
    RegisterPlatformTypes();
    Content content(LOOTVALE_SOURCE_CONTENT);
    render::IconAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.Build(render::IconAtlas::LoadSpecs(content), error)) << error;
    for (const char* name : {"coin",          "diamond",         "heart",      "sword",
                             "bow",           "crossbow",        "glaive",     "axe",
                             "hammer",        "orb_fire",        "orb_poison", "orb_lightning",
                             "orb_water",     "orb_earth",       "orb_air",    "slot",
                             "slot_selected", "slot_equipped",   "pip",        "pip_empty",
                             "button",        "button_green",    "bar_back",   "bar_fill",
                             "joystick_base", "joystick_handle", "particle"}) {
        const render::IconEntry* e = atlas.Find(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_GT(e->uvMax.x, e->uvMin.x) << name;
    }

    // Natural sizes come from the descriptions, without any GL, so headless layout matches.
    render::InstallIconSizes(render::IconAtlas::LoadSpecs(content));
    TestWorld w;
    Image& image = w->CreateObject("Coin").AddComponent<Image>();
    image.SetSprite("coin");
    image.SetNativeSize();
    EXPECT_EQ(image.GetWidget().Size(), glm::vec2(96, 96));
    Image::SetSpriteSizeProvider({});
}

// Rasterizes one half-transparent red circle into 32 by 32 pixels without the atlas or GL, and
// looks at its middle, a corner and its rim.
TEST(IconAtlasTest, ShapesCoverTheirInsideWithSoftEdgesAndPremultipliedColour) {
    render::IconSpec icon{"dot", 32, {50, 50}, 0, {}};
    render::IconShape circle;
    circle.shape = render::IconShapeKind::Circle;
    circle.color = {1, 0, 0, 0.5f};
    circle.size = {0.5f, 0};
    icon.shapes.push_back(circle);
    Bitmap b = render::IconAtlas::Rasterize(icon);
    // Alpha 0.5 is stored as 128, and red is multiplied by it, so it is 128 as well and not 255.
    EXPECT_EQ(b.Pixel(16, 16), glm::u8vec4(128, 0, 0, 128));  // inside, premultiplied
    EXPECT_EQ(b.Pixel(1, 1), glm::u8vec4(0, 0, 0, 0));        // outside
    int rim = 0;  // partly covered pixels: the edge is anti-aliased, not stair-stepped
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (glm::u8vec4 p = b.Pixel(x, y); p.a > 8 && p.a < 120) ++rim;
    EXPECT_GE(rim, 16);
}

TEST(IconAtlasTest, BadDescriptionsAreRefusedNamingTheIcon) {
    // Starts from a description with one default shape and lets the case spoil a single field, so
    // the message compared below can be traced to that field.
    auto with = [](auto change) {
        render::IconSpec icon{"broken", 64, {100, 100}, 0, {render::IconShape{}}};
        change(icon);
        return std::vector<render::IconSpec>{icon};
    };
    struct Case {
        std::vector<render::IconSpec> icons;
        const char* message;
    };
    // The border case sits exactly on the limit: half of 64 is 32, and the border must be less
    // than that. The icon whose name is cleared gets a message without one.
    const Case cases[] = {
        {with([](auto& i) { i.pixels = 0; }), "icon \"broken\": pixels 0 is outside 1..1024"},
        {with([](auto& i) { i.border = 32; }),
         "icon \"broken\": border 32 must be at least 0 and less than half of pixels"},
        {with([](auto& i) {
             i.shapes[0].shape = render::IconShapeKind::Path;
             i.shapes[0].points = {{0, 0}, {1, 1}};
         }),
         "icon \"broken\": shapes[0] needs at least 3 points"},
        {with([](auto& i) { i.name.clear(); }), "an icon has no name"},
    };
    for (const Case& c : cases) {
        render::IconAtlas atlas;
        std::string error;
        EXPECT_FALSE(atlas.Build(c.icons, error));
        EXPECT_EQ(error, c.message);
    }

    // A description that does not read names its file and field.
    TempDir dir;
    dir.Write("Resources/Icons/Bad.json",
              R"({"asset": "IconSet", "icons": [{"name": "x", "shapes": [{"shape": "Blob"}]}]})");
    RegisterPlatformTypes();
    Content content(dir.Path());
    // LoadSpecs is expected to throw. FAIL is reached only if it does not, and the handler then
    // checks the text for the file and the unknown shape.
    try {
        render::IconAtlas::LoadSpecs(content);
        FAIL() << "expected a content error";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("Bad.json"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Blob"), std::string::npos) << e.what();
    }
}

// ---- the binary ----

struct RunResult {
    // The exit status of the command, or -1 if the pipe could not be opened or the command did not
    // exit normally.
    int status;
    std::string output;
};

RunResult RunGame(const std::string& arguments) {
    // The quotes keep a path with spaces in one piece, and joining stderr to stdout lets the tests
    // find error messages in the output.
    std::string command = std::string("'") + LOOTVALE_BINARY + "' " + arguments + " 2>&1";
    RunResult r{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) r.output.append(buffer, n);
    // Called only after the output has been read to its end. pclose waits for the process, which
    // could itself be stuck writing to a full pipe if nobody read from it.
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Runs the real program on a tiny content folder: once with success, then with unusable fonts
// (status 3) and an invalid size (status 2).
TEST(RenderBinaryTest, HeadlessScreenshotWritesThePictureOrSaysWhatIsMissing) {
    TempDir dir;
    dir.Write("content/build.json", R"({"scenes": ["Tiny"]})");
    dir.Write("content/scenes/Tiny.json", R"({"objects": [
        {"name": "Camera", "position": [0, 0, -4], "components": [{"type": "Camera", "_isMain": true}]},
        {"name": "Box", "components": [{"type": "MeshRenderer", "_color": [1, 0, 0, 1]}]}]})");
    // Ends with a space because every call appends its own options directly to it.
    std::string common = "--headless --content '" + (dir.Path() / "content").string() + "' --data-dir '" +
                         (dir.Path() / "data").string() + "' --frames 2 ";
    // The test does not create the out folder, so a successful run also shows that the program
    // makes the missing directory.
    std::string shot = (dir.Path() / "out" / "shot.png").string();

    RunResult ok = RunGame(common + "--size 48x80 --screenshot '" + shot + "'");
    ASSERT_EQ(ok.status, 0) << ok.output;
    std::ifstream in(shot, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto picture = render::DecodePng(bytes);
    ASSERT_TRUE(picture.has_value()) << ok.output;
    EXPECT_EQ(picture->width, 48);
    EXPECT_EQ(picture->height, 80);
    glm::u8vec4 middle = picture->Pixel(24, 40);
    // Lighting changes how bright the red is, so the test asks for a clear lead over green instead
    // of an exact colour.
    EXPECT_GT(middle.r, middle.g + 60) << "the red box is in the middle";

    // A font that is missing, or a file that is no font (or a cut-off one): status 3, one line.
    std::string cut;
    {
        // Takes the start of a real font: its header is still valid, but the tables it lists reach
        // past the 20000 bytes kept. This gets beyond the header check and into the one for table
        // ranges. The min keeps resize from padding a smaller font with zeros.
        std::ifstream real(render::FindFont(render::FontSearchList({}, {})), std::ios::binary);
        cut.assign(std::istreambuf_iterator<char>(real), std::istreambuf_iterator<char>());
        cut.resize(std::min<size_t>(cut.size(), 20000));
    }
    // Pairs of file contents and expected message. Empty contents mean that no file is written,
    // and the path to none.ttf is passed instead.
    const std::pair<std::string, const char*> fonts[] = {
        {"", "none.ttf does not exist; pass --font with an existing .ttf file, or leave it out"},
        {"not a font, just text", "junk.ttf is not a font file (no TrueType or OpenType header)"},
        {cut, "junk.ttf is not a font file (a table beyond the end of the file)"},
    };
    for (const auto& [bytes, message] : fonts) {
        std::string file =
            bytes.empty() ? (dir.Path() / "none.ttf").string() : dir.Write("junk.ttf", bytes).string();
        RunResult r = RunGame(common + "--screenshot '" + shot + "' --font '" + file + "'");
        EXPECT_EQ(r.status, 3) << r.output;
        EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
    }

    // A width of 0 has the right form but is no usable size. It must be refused as a bad argument,
    // with a status different from that of a bad font.
    RunResult badSize = RunGame(common + "--size 0x80 --screenshot '" + shot + "'");
    EXPECT_EQ(badSize.status, 2) << badSize.output;
    EXPECT_NE(badSize.output.find("--size 0x80: expected WxH"), std::string::npos) << badSize.output;
}

}  // namespace
}  // namespace lootvale::platform

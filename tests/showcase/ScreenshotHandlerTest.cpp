/*
 * Tests the screenshot path from key press to file: the key handler asks for a picture, the
 * screenshot handler has the main camera draw it, and a PNG lands in the application data folder.
 * The success test decodes that PNG and samples its pixels, once without a current GL context and
 * once with one, and checks that camera and context are left as they were. The failure test makes
 * requests that must be refused and checks the logged reason and that no file appears. Drawing
 * needs a GL context, so the success test is skipped where none can be made.
 */
#include "showcase/ScreenshotHandler.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/Camera.h"
#include "platform/Files.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Window.h"
#include "platform/World.h"
#include "platform/render/Bitmap.h"
#include "showcase/GameHandler.h"
#include "support/TestWorld.h"

namespace lootvale {
namespace {

using lootvale::testing::TestWorld;

// The main camera with the handler, the key, and a red box filling the middle of the view.
constexpr const char* kScene = R"({"objects": [
    {"name": "Camera", "position": [0, 0, -4], "components": [{"type": "Camera", "_isMain": true},
                                                             {"type": "ScreenshotHandler"}]},
    {"name": "Keys", "components": [{"type": "GameHandler"}]},
    {"name": "Box", "components": [{"type": "MeshRenderer", "_color": [1, 0, 0, 1]}]}]})";

// Opened in binary mode so that no byte of the PNG is translated. A file that cannot be opened
// gives an empty vector.
std::vector<uint8_t> ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether an offscreen GL context can be made here at all (and why not).
std::unique_ptr<platform::Window> OpenContext(std::string& why) {
    platform::WindowOptions options;
    options.offscreen = true;
    options.width = 16;
    options.height = 16;
    platform::WindowFailure failure = platform::WindowFailure::None;
    return platform::Window::Open(options, failure, why);
}

class ScreenshotHandlerTest : public ::testing::Test {
protected:
    // Undoes process-wide state that would otherwise reach later tests. It also runs after a skip
    // or a failed assertion in the test body.
    void TearDown() override {
        platform::Image::SetSpriteSizeProvider({});  // a renderer installs its icons' sizes
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);  // the probes started it
    }
};

TEST_F(ScreenshotHandlerTest, SpaceSavesA1024x768PngOfTheMainCameraWhetherOrNotAContextIsCurrent) {
    std::string why;
    // The probe window is a temporary, destroyed as soon as the condition is evaluated, so the
    // first pass of the loop starts with no current context.
    if (!OpenContext(why)) GTEST_SKIP() << "no GL context can be made here: " << why;
    for (bool borrowed : {false, true}) {
        SCOPED_TRACE(borrowed ? "the window's context is current" : "no context is current (headless)");
        // Declared outside the branch so that the context lasts for the whole pass, and before the
        // world so that the world is destroyed first.
        std::unique_ptr<platform::Window> window;
        if (borrowed) ASSERT_TRUE(window = OpenContext(why)) << why;
        ASSERT_EQ(SDL_GL_GetCurrentContext() != nullptr, borrowed);

        TestWorld w;
        w.LoadJson(kScene);
        const std::string file = w->GetFiles().ApplicationDataPath() + "/CameraScreenshot.png";
        // The old content is not a PNG, so the decoding below succeeds only if the screenshot
        // replaced the file.
        ASSERT_TRUE(w->GetFiles().WriteAllText(file, "an earlier file, not a picture"));
        platform::LogCapture log;
        w->GetInput().PressKey(platform::KeyCode::Space);
        // One frame has to cover everything: reading the key, drawing the picture and saving it.
        w.Step();

        EXPECT_EQ(log.Count("Saved CameraScreenshot.png"), 1u);
        auto picture = platform::render::DecodePng(ReadBytes(file));
        ASSERT_TRUE(picture.has_value()) << "not a PNG";
        EXPECT_EQ(picture->width, 1024);
        EXPECT_EQ(picture->height, 768);
        // The centre of 1024x768. Red has to be more than twice the stronger of green and blue,
        // which leaves room for shading instead of demanding pure red.
        const glm::u8vec4 middle = picture->Pixel(512, 384);
        EXPECT_GT(middle.r, 2 * std::max(middle.g, middle.b)) << "the camera sees the red box in the middle";
        const glm::u8vec4 corner = picture->Pixel(4, 4);
        EXPECT_LT(corner.r, corner.b) << "and the sky around it";

        // The camera draws to the screen again, and the key went down only once.
        auto camera = w.Find("Camera").GetComponent<platform::Camera>();
        EXPECT_EQ(camera->GetRenderTarget(), nullptr);
        EXPECT_FALSE(ScreenshotHandler::instance->ScreenshotPending());
        // A second frame without a new key press. The count staying at 1 shows that the request
        // was used up and does not repeat.
        w.Step();
        EXPECT_EQ(log.Count("Saved CameraScreenshot.png"), 1u);
        EXPECT_EQ(SDL_GL_GetCurrentContext() != nullptr, borrowed) << "the context is left as it was";
    }
}

// Each row breaks one condition and expects its own message. Either dimension can fail the size
// check: width 0 lies below the range 1..8192 and height 9000 above it.
TEST_F(ScreenshotHandlerTest, AskingWithoutAHandlerACameraOrASaneSizeSavesNothingAndSaysWhy) {
    struct Case {
        const char* name;
        const char* scene;
        int width, height;
        const char* error;
    } cases[] = {
        {"no handler", R"({"objects": [{"name": "Camera", "components": [{"type": "Camera"}]}]})", 1024, 768,
         "No ScreenshotHandler to take the screenshot: add one to the main camera's object"},
        {"no camera", R"({"objects": [{"name": "Rig", "components": [{"type": "ScreenshotHandler"}]}]})", 1024, 768,
         "Rig: ScreenshotHandler has no Camera on its object; no screenshot"},
        {"zero width", kScene, 0, 768, "Screenshot size 0x768 is outside 1..8192; no screenshot"},
        {"too tall", kScene, 1024, 9000, "Screenshot size 1024x9000 is outside 1..8192; no screenshot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each row, so that no handler, camera or file from an earlier row can
        // affect the result.
        TestWorld w;
        w.LoadJson(c.scene);
        platform::LogCapture log;
        ScreenshotHandler::TakeScreenshot_Static(c.width, c.height);
        // Gives a wrongly accepted request a frame in which to be carried out, so the missing file
        // below also rules out a late save.
        w.Step();
        EXPECT_TRUE(log.Contains(c.error)) << (log.Lines().empty() ? "no log line" : log.Lines().front().text);
        EXPECT_FALSE(w->GetFiles().Exists(w->GetFiles().ApplicationDataPath() + "/CameraScreenshot.png"));
        // The scene without a camera has only an object called Rig, so the lookup finds nothing
        // there and the check is skipped.
        if (auto* camera = w->FindObject("Camera")) EXPECT_EQ(camera->GetComponent<platform::Camera>()->GetRenderTarget(), nullptr);
    }
}

}  // namespace
}  // namespace lootvale

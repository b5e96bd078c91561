// Window events a phone sends (back button, background, termination) and the application icon.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/Content.h"
#include "platform/PlatformTypes.h"
#include "platform/Window.h"
#include "platform/render/AppIcon.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

using lootvale::testing::TestWorld;

SDL_Event Event(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

SDL_Event Key(SDL_Keycode key, bool down) {
    SDL_Event e = Event(down ? SDL_KEYDOWN : SDL_KEYUP);
    e.key.keysym.sym = key;
    return e;
}

// In this unnamed namespace the function hides the platform's Window class, so a plain Window(...)
// in these tests builds an event.
SDL_Event Window(Uint8 which) {
    SDL_Event e = Event(SDL_WINDOWEVENT);
    e.window.event = which;
    return e;
}

TEST(PhoneEventsTest, BackButtonIsEscape) {
    TestWorld w;
    WindowEvents events(w.World());
    events.Handle(Key(SDLK_AC_BACK, true));
    // Handling an event is not enough for the game to see it; the step starts the frame in which
    // GetKeyDown answers true.
    w.Step();
    EXPECT_TRUE(w->GetInput().GetKeyDown(KeyCode::Escape));
    events.Handle(Key(SDLK_AC_BACK, false));
    w.Step();
    EXPECT_FALSE(w->GetInput().GetKey(KeyCode::Escape));
}

TEST(PhoneEventsTest, GoingToTheBackgroundAsksToSaveAndHidesTheGame) {
    TestWorld w;
    WindowEvents events(w.World());
    // The first event of the pair already carries the save request and hides the game, so nothing
    // waits for the second one.
    EXPECT_TRUE(events.Handle(Event(SDL_APP_WILLENTERBACKGROUND)).saveNow);
    EXPECT_TRUE(events.Paused());
    EXPECT_TRUE(events.Hidden()) << "no surface to draw on in the background";
    EXPECT_FALSE(events.Handle(Event(SDL_APP_DIDENTERBACKGROUND)).saveNow) << "one save per trip";
    events.Handle(Event(SDL_APP_DIDENTERFOREGROUND));
    EXPECT_FALSE(events.Hidden());
    EXPECT_TRUE(events.Handle(Event(SDL_APP_TERMINATING)).quit);
}

TEST(PhoneEventsTest, AnUnfocusedWindowPausesButStillDraws) {
    TestWorld w;
    WindowEvents events(w.World());
    events.Handle(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_TRUE(events.Paused());
    EXPECT_FALSE(events.Hidden()) << "it can still be seen behind another window";
    events.Handle(Window(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(events.Hidden());
    // Focus and visibility are kept apart: restoring the window undoes the minimise, but the pause
    // from the lost focus stays until focus is gained.
    events.Handle(Window(SDL_WINDOWEVENT_RESTORED));
    EXPECT_FALSE(events.Hidden());
    EXPECT_TRUE(events.Paused()) << "the focus is not back yet";
}

TEST(AppIconTest, IsTheSwordOnAButtonFromTheShippedIconSet) {
    RegisterPlatformTypes();
    Content content(LOOTVALE_SOURCE_CONTENT);
    std::string error;
    auto specs = render::IconAtlas::LoadSpecs(content);
    render::Bitmap icon = render::ComposeAppIcon(specs, 128, error);
    // An empty bitmap has no pixels to probe, so the test stops here and shows the reason.
    ASSERT_FALSE(icon.Empty()) << error;
    EXPECT_EQ(icon.width, 128);
    EXPECT_EQ(icon.height, 128);
    EXPECT_EQ(icon.Pixel(0, 0).a, 0) << "the corners outside the rounded face are transparent";
    EXPECT_EQ(icon.Pixel(64, 64).a, 255) << "the middle is opaque";
    // The sword's blade is light grey where the bare button is blue.
    glm::u8vec4 blade = icon.Pixel(80, 48), face = icon.Pixel(20, 100);
    EXPECT_GT(blade.r, 150);
    EXPECT_LT(face.r, 120);
    EXPECT_GT(face.b, 150);
}

TEST(AppIconTest, SaysWhatIsMissing) {
    std::string error;
    // The list holds the background icon alone, so composing gets as far as looking for the sword
    // and names it.
    std::vector<render::IconSpec> onlyButton(1);
    onlyButton[0].name = render::kAppIconBackground;
    EXPECT_TRUE(render::ComposeAppIcon(onlyButton, 64, error).Empty());
    EXPECT_NE(error.find("\"sword\""), std::string::npos) << error;
    // The sword is still missing here, yet the message must give the allowed range, because 4 is
    // below 16.
    EXPECT_TRUE(render::ComposeAppIcon(onlyButton, 4, error).Empty());
    EXPECT_NE(error.find("16..1024"), std::string::npos) << error;
}

}  // namespace
}  // namespace lootvale::platform

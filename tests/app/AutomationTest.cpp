/*
 * Sends command lines to an Automation that drives a real test world, and checks both the JSON
 * answers and what happened to the world. Most tests share a fixture with a small object tree,
 * built afresh for each test, so frame counts start at 0 and changes do not carry over. Table
 * tests cover refused commands and expectations. The last test loads a dungeon from the game's own
 * content to check that held input ends with its world.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/Automation.h"
#include "characters/Player.h"
#include "platform/Log.h"
#include "platform/Reflection.h"
#include "platform/Settings.h"
#include "support/TestWorld.h"

namespace lootvale::app {
namespace {

using lootvale::testing::TestWorld;

// Gives the commands one field of each kind the tests need: a number, a list and an object
// reference. The error table relies on the defaults 3 and {1, 2} to show that nothing was changed.
class Panel : public platform::Component {
public:
    int count = 3;
    std::vector<int> values{1, 2};
    platform::Ref<platform::SceneObject> _openButton;
};

struct AutomationTest : ::testing::Test {
    AutomationTest() {
        // Registered before the scene is loaded, because the JSON names the type and its reference
        // field.
        platform::TypeRegistry::Component<Panel>("Panel")
            .Field("count", &Panel::count)
            .Field("values", &Panel::values)
            .Field("_openButton", &Panel::_openButton);
        // Three objects carry a Panel, but Hidden is inactive, so Shop and Other are the ones a
        // search by type counts. Shop's reference "Buttons/Open" is relative to Shop itself.
        w.LoadJson(R"({"objects": [
            {"name": "UI", "children": [
                {"name": "Hidden", "active": false, "components": [{"type": "Panel"}]},
                {"name": "Shop", "components": [{"type": "Panel", "_openButton": "Buttons/Open"}],
                 "children": [{"name": "Buttons", "children": [{"name": "Open"}]}]},
                {"name": "Other", "components": [{"type": "Panel"}]}]}]})");
    }
    Json Send(const std::string& line) { return automation.Handle(line); }
    TestWorld w;
    // Declared after the world it refers to: members are built in this order and destroyed in
    // reverse, so the world outlives the automation.
    Automation automation{w.World()};
};

TEST_F(AutomationTest, PathsByNameByTypeAndByReferenceField) {
    std::string error;
    EXPECT_EQ(automation.Resolve("UI/Shop/Buttons", error), &w.Find("UI/Shop/Buttons"));
    // Inactive objects are skipped when counting by type.
    EXPECT_EQ(automation.Resolve("@Panel", error), &w.Find("UI/Shop"));
    // The index counts from 0 over active objects only: @Panel is Shop, #1 is Other, and #2 finds
    // nothing.
    EXPECT_EQ(automation.Resolve("@Panel#1", error), &w.Find("UI/Other"));
    EXPECT_EQ(automation.Resolve("@Panel/Buttons/Open", error), &w.Find("UI/Shop/Buttons/Open"));
    // ResolveTarget() also follows a reference field after the dot, while the calls above walk
    // names and types only.
    EXPECT_EQ(automation.ResolveTarget("@Panel._openButton", error), &w.Find("UI/Shop/Buttons/Open"));
    EXPECT_EQ(automation.Resolve("@Panel#2", error), nullptr);
    EXPECT_EQ(error, "no active object with a Panel #2");
}

struct BadCommand {
    const char* line;
    const char* error;
};

class AutomationErrors : public AutomationTest, public ::testing::WithParamInterface<BadCommand> {};

// A refused command must leave no trace: the frame count and both Panel fields are compared with
// their values before it was sent.
TEST_P(AutomationErrors, AnswerFalseAndChangeNothing) {
    uint64_t frame = w->Clock().frameCount;
    Json answer = Send(GetParam().line);
    EXPECT_FALSE(answer["ok"].get<bool>());
    EXPECT_EQ(answer["error"].get<std::string>().substr(0, std::string(GetParam().error).size()), GetParam().error);
    EXPECT_EQ(w->Clock().frameCount, frame);
    EXPECT_EQ(w.Find("UI/Shop").GetComponent<Panel>()->count, 3);
    // Matters for the row that sets values to [5, "x"]: the 5 is valid and the "x" is not, yet the
    // list must still be {1, 2}. The whole value is refused, not just the bad element.
    EXPECT_EQ(w.Find("UI/Shop").GetComponent<Panel>()->values, (std::vector<int>{1, 2}));
}

// Rows range from text that is not JSON to commands that parse but fail on the world, such as a
// missing object, an unknown field or a scene outside the build list. Messages are matched by
// their beginning, so a row need not give the full text.
INSTANTIATE_TEST_SUITE_P(
    Table, AutomationErrors,
    ::testing::Values(BadCommand{"{\"cmd\": ", "malformed JSON"}, BadCommand{"[1, 2]", "a command is a JSON object"},
                      BadCommand{R"({"frames": 3})", "\"cmd\" must be a string"},
                      BadCommand{R"({"cmd": "fly"})", "unknown command \"fly\""},
                      BadCommand{R"({"cmd": "step", "frames": "many"})", "\"frames\" must be a number"},
                      BadCommand{R"({"cmd": "step", "frames": 1.5})", "\"frames\" must be a whole number"},
                      BadCommand{R"({"cmd": "key", "key": "f99"})", "unknown key \"f99\""},
                      BadCommand{R"({"cmd": "get", "path": "UI/Nope", "component": "Panel", "field": "count"})",
                                 "no object at \"UI/Nope\""},
                      BadCommand{R"({"cmd": "set", "path": "UI/Shop", "component": "Panel", "field": "count", "value": "x"})",
                                 "automation: UI/Shop/Panel.count: expected an integer"},
                      BadCommand{R"({"cmd": "set", "path": "UI/Shop", "component": "Panel", "field": "values", "value": [5, "x"]})",
                                 "automation: UI/Shop/Panel.values[1]: expected an integer"},
                      BadCommand{R"({"cmd": "get", "path": "UI/Shop", "component": "Panel", "field": "nope"})",
                                 "get: Panel has no field \"nope\""},
                      BadCommand{R"({"cmd": "load_scene", "name": "Moon"})", "scene \"Moon\" is not in the build list"},
                      BadCommand{R"({"cmd": "wait", "seconds": -1})", "\"seconds\" must be 0..100000"}));

TEST_F(AutomationTest, GetSetStepAndWaitFor) {
    EXPECT_EQ(Send(R"({"cmd": "set", "path": "UI/Shop", "component": "Panel", "field": "count", "value": 9})")["value"], 9);
    // Reads through the type path what was written through the name path, so both must lead to the
    // same Shop.
    EXPECT_EQ(Send(R"({"cmd": "get", "path": "@Panel", "component": "Panel", "field": "count"})")["value"], 9);
    EXPECT_EQ(Send(R"({"cmd": "step", "frames": 3})")["frame"], 3);
    // Time is turned into frames at 60 per second: 0.5 seconds is 30 frames, and 3 + 30 = 33.
    EXPECT_EQ(Send(R"({"cmd": "wait", "seconds": 0.5})")["frame"], 33);
    Json timeout = Send(R"({"cmd": "wait_for", "path": "UI/Hidden", "active": true, "timeout": 0.1})");
    EXPECT_FALSE(timeout["ok"].get<bool>());
    // The object never becomes active, so the wait uses its whole 0.1 seconds, which is 6 frames:
    // 33 + 6 = 39.
    EXPECT_EQ(timeout["frame"], 39);
    EXPECT_TRUE(Send(R"({"cmd": "wait_for", "path": "UI/Hidden", "active": false})")["ok"].get<bool>());
}

TEST_F(AutomationTest, LogsSinceAFrame) {
    Send(R"({"cmd": "step", "frames": 2})");
    platform::Log::Warning("first");
    Send(R"({"cmd": "step", "frames": 2})");
    platform::Log::Info("second");
    // "first" was logged at frame 2 and "second" at frame 4, so asking from frame 3 on leaves one
    // line. An Info message is reported with the level "log".
    Json lines = Send(R"({"cmd": "logs", "since": 3})")["lines"];
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["text"], "second");
    EXPECT_EQ(lines[0]["level"], "log");
}

struct Expectation {
    const char* line;
    const char* error;  // empty: it holds
};

class AutomationExpect : public AutomationTest, public ::testing::WithParamInterface<Expectation> {};

// "expect" holds when the state contains what it names; a miss says where and what was found.
TEST_P(AutomationExpect, HoldsOrNamesTheFirstMiss) {
    // Logged at frame 0, so the row that looks for it without a start frame holds and the row with
    // "since" 5 misses.
    platform::Log::Info("the door opens");
    Json answer = Send(GetParam().line);
    std::string error = GetParam().error;
    EXPECT_EQ(answer["ok"].get<bool>(), error.empty()) << answer.dump();
    // Compares the whole message, unlike the error table above, because the place and the value
    // found are what is being tested.
    if (!error.empty()) EXPECT_EQ(answer.value("error", ""), error);
}

// Only what a row names is compared, and numbers by value, so a frame of 0.0 matches 0. A list in
// the expectation needs a matching element, and an empty list therefore reports that none matches.
INSTANTIATE_TEST_SUITE_P(
    Table, AutomationExpect,
    ::testing::Values(
        Expectation{R"({"cmd": "expect", "state": {"scene": "Test", "frame": 0, "player": null}})", ""},
        Expectation{R"({"cmd": "expect", "state": {"frame": 0.0}})", ""},
        Expectation{R"({"cmd": "expect", "state": {"scene": "Village"}})", "state.scene: expected \"Village\", got \"Test\""},
        Expectation{R"({"cmd": "expect", "state": {"tutor": {"done": true}}})", "state.tutor.done: expected true, got false"},
        Expectation{R"({"cmd": "expect", "state": {"nothing": 1}})", "state.nothing: missing"},
        Expectation{R"({"cmd": "expect", "state": {"buildings": [{"name": "Home"}]}})",
                    "state.buildings: no element matches {\"name\":\"Home\"} in []"},
        Expectation{R"({"cmd": "expect", "log": "door opens"})", ""},
        Expectation{R"({"cmd": "expect", "log": "door opens", "since": 5})", "no log line since frame 5 contains \"door opens\""},
        Expectation{R"({"cmd": "expect", "state": 3})", "\"state\" must be an object of expected values"},
        Expectation{R"({"cmd": "expect"})", "expect needs \"state\", \"log\" or \"path\" with \"text\""}));

TEST_F(AutomationTest, OptionalTapOfAMissingOrHiddenTargetIsNoFailure) {
    // This target exists but is inactive; the next one cannot be found at all. Both count as
    // success, and "tapped" tells the caller that nothing was pressed.
    Json hidden = Send(R"({"cmd": "tap", "path": "UI/Hidden", "optional": true})");
    EXPECT_TRUE(hidden["ok"].get<bool>());
    EXPECT_FALSE(hidden["tapped"].get<bool>());
    EXPECT_TRUE(Send(R"({"cmd": "tap", "path": "@Nothing._closeButton", "optional": true})")["ok"].get<bool>());
    // Without the flag the same taps fail, and no frame passes either way.
    EXPECT_FALSE(Send(R"({"cmd": "tap", "path": "@Nothing._closeButton"})")["ok"].get<bool>());
    EXPECT_EQ(w->Clock().frameCount, 0u);
}

TEST_F(AutomationTest, ReferenceFieldsChain) {
    // Shop's _openButton is Shop/Buttons/Open; give that object a Panel whose field points back.
    auto& open = w.Find("UI/Shop/Buttons/Open");
    auto& panel = open.AddComponent<Panel>();
    panel._openButton = platform::Ref<platform::SceneObject>(&w.Find("UI/Other"));
    std::string error;
    EXPECT_EQ(automation.ResolveTarget("UI/Shop._openButton._openButton", error), &w.Find("UI/Other")) << error;
    // A name that is no field ends the chain with null, even though the step before it succeeded.
    EXPECT_EQ(automation.ResolveTarget("UI/Shop._openButton._nope", error), nullptr);
}

TEST_F(AutomationTest, EndOfInputQuitsAndAnswersOneLinePerCommand) {
    // Three commands and one blank line. The blank line gets no answer, and the unknown command
    // gets an error answer without stopping the run, so 3 answers are expected.
    std::istringstream in("{\"cmd\":\"step\"}\n\n{\"cmd\":\"nope\"}\n{\"cmd\":\"state\"}\n");
    std::ostringstream out;
    EXPECT_EQ(automation.Run(in, out), 0);
    EXPECT_TRUE(w->HasQuit());
    std::istringstream lines(out.str());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        // Each output line must parse by itself, so an answer may not be split over lines or mixed
        // with other text.
        EXPECT_NO_THROW((void)Json::parse(line));
        ++count;
    }
    EXPECT_EQ(count, 3);
}

// Where the hero stands after each of a few frames of the stick held to the right, in a new
// dungeon; `leaveDown` closes the world with the stick still held.
std::vector<float> HeroPathWithStickHeld(bool leaveDown) {
    testing::TestWorldOptions o;
    o.contentDir = LOOTVALE_SOURCE_CONTENT;
    testing::TestWorld w(o);
    w->GetSettings().SetInt("Tutor", 1);
    w->LoadSceneNow("GoblinWarren");
    Automation automation(w.World());
    // Sent once: the stick stays held through the steps below until another joystick command
    // changes it.
    EXPECT_TRUE(automation.Handle(Json{{"cmd", "joystick"}, {"x", 1}, {"y", 0}}).value("ok", false));
    std::vector<float> xs;
    for (int i = 0; i < 6; ++i) {
        automation.Handle(Json{{"cmd", "step"}});
        auto hero = core::player::Player::Instance;
        // A missing hero is recorded as NaN, which is not equal even to itself, so two runs
        // without a hero cannot pass as the same path.
        xs.push_back(hero ? hero->GetTransform().Position().x : NAN);
    }
    if (!leaveDown) {
        automation.Handle(Json{{"cmd", "joystick"}, {"x", 0}, {"y", 0}});
        // One more frame lets the world take in the release before it closes.
        automation.Handle(Json{{"cmd", "step"}});
    }
    return xs;
}

TEST(AutomationStick, AFingerLeftDownInAClosedWorldDoesNotReachTheNext) {
    const std::vector<float> fresh = HeroPathWithStickHeld(false);
    // Without this check a hero that never moves would give equal paths and the comparison below
    // would prove nothing.
    ASSERT_NE(fresh.front(), fresh.back()) << "the hero should walk with the stick held";
    (void)HeroPathWithStickHeld(true);
    // The middle run closed its world with the stick held. Exact equality is wanted: any input
    // left over from it would shift the hero's positions in this run.
    EXPECT_EQ(HeroPathWithStickHeld(false), fresh);
}

}  // namespace
}  // namespace lootvale::app

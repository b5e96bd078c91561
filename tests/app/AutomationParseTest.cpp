/*
 * Checks how one line of JSON becomes a Command, without carrying it out. A table of lines covers
 * the refusals and a few lines that must pass, each paired with the start of its expected message.
 * A separate test reads accepted commands back and checks the values filled in for members the
 * line leaves out.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "app/Automation.h"

namespace lootvale::app {
namespace {

// Reading a command needs no world: none exists in these tests.

struct Parsed {
    const char* line;
    const char* error;  // empty: it parses
    // GoogleTest prints a parameter through this operator, so a failing row is shown by its
    // command line.
    friend std::ostream& operator<<(std::ostream& os, const Parsed& p) { return os << p.line; }
};

class ParseCommandErrors : public ::testing::TestWithParam<Parsed> {};

TEST_P(ParseCommandErrors, RefusesWithTheAnswersMessage) {
    std::string error;
    std::optional<Command> c = ParseCommand(std::string(GetParam().line), error);
    // An empty expected message marks a row that must parse; the parser's own message is then
    // printed if it does not.
    if (*GetParam().error == '\0') {
        EXPECT_TRUE(c.has_value()) << error;
    } else {
        EXPECT_FALSE(c.has_value());
        // Compares only as many characters as the row gives, so a row may stop early. The one for
        // -1 frames ends at "whole number", while the one for 1e8 spells out the range as well.
        EXPECT_EQ(error.substr(0, std::string(GetParam().error).size()), GetParam().error);
    }
}

// Several rows sit just outside a limit: 601 seconds against 0..600, width 0 against 1..8192. The
// last rows must parse: unknown members such as "anything" are ignored, and the key name "f99" is
// accepted because key names are judged only when the command is carried out.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseCommandErrors,
    ::testing::Values(
        Parsed{"{\"cmd\": ", "malformed JSON"}, Parsed{"[1]", "a command is a JSON object"},
        Parsed{R"({"cmd": 3})", "\"cmd\" must be a string"},
        Parsed{R"({"cmd": "fly"})", "unknown command \"fly\""},
        Parsed{R"({"cmd": "step", "frames": 1e8})", "\"frames\" must be a whole number 0..10000000"},
        Parsed{R"({"cmd": "step", "frames": -1})", "\"frames\" must be a whole number"},
        Parsed{R"({"cmd": "wait"})", "missing \"seconds\""},
        Parsed{R"({"cmd": "wait_for", "path": "A", "active": 1})", "\"active\" must be true or false"},
        Parsed{R"({"cmd": "joystick", "x": 2, "y": 0})", "\"x\" and \"y\" must be within -1..1"},
        Parsed{R"({"cmd": "walk_to", "x": 1})", "missing \"z\""},
        Parsed{R"({"cmd": "walk_to", "path": "A", "distance": 0})", "\"distance\" must be 0.05..100"},
        Parsed{R"({"cmd": "tap", "path": "A", "optional": "yes"})", "\"optional\" must be true or false"},
        Parsed{R"({"cmd": "press", "path": "A"})", "missing \"seconds\""},
        Parsed{R"({"cmd": "press", "path": "A", "seconds": 601})", "\"seconds\" must be 0..600"},
        Parsed{R"({"cmd": "set", "path": "A", "component": "T", "field": "f"})", "missing \"value\""},
        Parsed{R"({"cmd": "get", "path": "A", "component": "T"})", "\"field\" must be a string"},
        Parsed{R"({"cmd": "screenshot", "file": "a.png", "width": 0})",
               "\"width\" and \"height\" must be 1..8192"},
        Parsed{R"({"cmd": "play", "task": "fight", "timeout": -1})", "\"timeout\" must be 0..100000"},
        Parsed{R"({"cmd": "expect", "state": []})", "\"state\" must be an object of expected values"},
        Parsed{R"({"cmd": "expect", "log": 5})", "\"log\" must be a string"},
        Parsed{R"({"cmd": "expect"})", "expect needs \"state\", \"log\" or \"path\" with \"text\""},
        Parsed{R"({"cmd": "logs", "since": "x"})", "\"since\" must be a number"},
        Parsed{R"({"cmd": "state", "anything": [1, 2]})", ""}, Parsed{R"({"cmd": "list"})", ""},
        Parsed{R"({"cmd": "key", "key": "f99"})", ""}));

// Each ASSERT_TRUE stops the test before an empty optional is dereferenced in the checks after it.
TEST(ParseCommand, FillsDefaultsPerCommand) {
    std::string error;
    auto step = ParseCommand(std::string(R"({"cmd": "step"})"), error);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->frames, 1);
    auto waitFor = ParseCommand(std::string(R"({"cmd": "wait_for", "path": "UI/Shop"})"), error);
    ASSERT_TRUE(waitFor);
    // The default timeout depends on the command: 10 for wait_for, 30 for walk_to and 120 for
    // play.
    EXPECT_EQ(waitFor->timeout, 10);
    EXPECT_TRUE(waitFor->active);
    EXPECT_FALSE(waitFor->byScene);
    auto walk = ParseCommand(std::string(R"({"cmd": "walk_to", "path": "@Enemy"})"), error);
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->timeout, 30);
    // 0.5 has an exact binary form, so comparing with EXPECT_EQ is sound here.
    EXPECT_EQ(walk->distance, 0.5);
    EXPECT_TRUE(walk->hasPath);
    auto play = ParseCommand(std::string(R"({"cmd": "play", "task": "clear"})"), error);
    ASSERT_TRUE(play);
    EXPECT_EQ(play->timeout, 120);
    auto shot = ParseCommand(std::string(R"({"cmd": "screenshot", "file": "x.png", "height": 100})"), error);
    ASSERT_TRUE(shot);
    // Width and height have separate defaults: giving a height of 100 leaves the width at 1024 and
    // does not scale it.
    EXPECT_EQ(shot->width, 1024);
    EXPECT_EQ(shot->height, 100);
    // Only a tap can be optional.
    auto press =
        ParseCommand(std::string(R"({"cmd": "press", "path": "A", "seconds": 1, "optional": true})"), error);
    // The flag does not make the line invalid; it is read as absent.
    ASSERT_TRUE(press);
    EXPECT_FALSE(press->optional);
    auto set = ParseCommand(
        std::string(R"({"cmd": "set", "path": "A", "component": "T", "field": "f", "value": [1, 2]})"),
        error);
    ASSERT_TRUE(set);
    // The value stays raw JSON at this stage. Whether it suits the field is known only once the
    // component is found.
    EXPECT_EQ(set->value, Json::array({1, 2}));
    auto expectText =
        ParseCommand(std::string(R"({"cmd": "expect", "path": "UI/Coins", "text": "12"})"), error);
    ASSERT_TRUE(expectText);
    EXPECT_EQ(expectText->expect, Command::Expect::Text);
    EXPECT_EQ(expectText->text, "12");
}

}  // namespace
}  // namespace lootvale::app

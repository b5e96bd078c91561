/*
 * Runs a health bar scene frame by frame and reads back the fill's horizontal scale and the label
 * text. Each test loads a bar, with or without a hero, changes the hero's health through the
 * player component, then steps the world before reading, so the checks see what a frame has
 * produced.
 */
#include <gtest/gtest.h>

#include "characters/HeroScene.h"
#include "characters/Player.h"
#include "characters/Vitality.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/Transform.h"
#include "ui/HealthObserver.h"

namespace lootvale::core::ui {
namespace {

using lootvale::testing::HeroContent;
using lootvale::testing::HeroObject;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;

// The argument is pasted directly behind the component's type, so non-empty text must begin with a
// comma to keep the JSON valid. The fill starts at 0.3 and the label at "?", values no health
// update here produces, so an untouched bar can be told from an updated one.
std::string HealthBar(const std::string& fields) {
    return R"({"name": "Bar", "components": [{"type": "ProgressBar"}, {"type": "HealthObserver")" + fields +
           R"(}],
        "children": [{"name": "Back", "children": [{"name": "Fill", "scale": [0.3, 1, 1]}]},
                     {"name": "Label", "components": [{"type": "Text", "_text": "?"}]}]})";
}

class HealthObserverTest : public ::testing::Test {
protected:
    float Fill() { return w.Find("Bar/Back/Fill").GetTransform().LocalScale().x; }
    std::string Label() { return w.Find("Bar/Label").GetComponent<platform::Text>()->GetText(); }

    HeroContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

TEST_F(HealthObserverTest, FollowsTheCharactersHealth) {
    w.LoadJson(SceneOf({HeroObject(), HealthBar(R"(, "_character": "/Hero", "_textView": "Label")")}));
    w.Step();
    EXPECT_FLOAT_EQ(Fill(), 1.0f);
    EXPECT_EQ(Label(), "6");

    // The hero starts with 6 health, so a hit of 3 leaves 3 and the fill is 3 / 6 = 0.5.
    w.Find("Hero").GetComponent<player::Player>()->GetAttack(3);
    w.Step();
    EXPECT_FLOAT_EQ(Fill(), 0.5f);
    EXPECT_EQ(Label(), "3");

    // A hit of 9 exceeds the 3 left; both displays stop at zero.
    w.Find("Hero").GetComponent<player::Player>()->GetAttack(9);
    w.Step();
    EXPECT_FLOAT_EQ(Fill(), 0.0f);
    EXPECT_EQ(Label(), "0");
}

TEST_F(HealthObserverTest, WithoutTextOnlyTheBarFollows) {
    w.LoadJson(SceneOf({HeroObject(), HealthBar(R"(, "_character": "/Hero")")}));
    w.Find("Hero").GetComponent<player::Player>()->GetAttack(2);
    w.Step();
    EXPECT_NEAR(Fill(), 4.0f / 6.0f, 1e-6f);
    EXPECT_EQ(Label(), "?");
}

TEST_F(HealthObserverTest, MissingCharacterIsReportedOnceAndTheBarIsLeftAlone) {
    platform::LogCapture log;
    w.LoadJson(SceneOf({HealthBar(R"(, "_textView": "Label")")}));
    // Five frames give a repeated report the chance to show up in the counts below.
    w.Step(5);
    EXPECT_EQ(log.Count("Character is null"), 1u);
    EXPECT_EQ(log.Count(platform::LogLevel::Error), 1u);
    EXPECT_FLOAT_EQ(Fill(), 0.3f);
    EXPECT_EQ(Label(), "?");
}

}  // namespace
}  // namespace lootvale::core::ui

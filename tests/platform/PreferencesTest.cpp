// The player's preferences are a key space of their own: clearing the game's settings keeps them,
// they outlive a restart, and the haptic tap follows the vibration choice.

#include <gtest/gtest.h>

#include <optional>

#include "platform/Haptics.h"
#include "platform/Settings.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;

TEST(PreferencesTest, ClearingTheGameSettingsKeepsThePreferences) {
    TestWorld w;
    w->GetPreferences().SetInt(Haptics::kPreferenceKey, 0);
    w->GetSettings().SetInt("_coins", 40);
    w->GetSettings().SetInt("Tutor", 1);
    w.Step();
    w->GetSettings().DeleteAll();
    w.Step();
    EXPECT_TRUE(w->GetSettings().All().empty());
    EXPECT_EQ(w->GetPreferences().GetInt(Haptics::kPreferenceKey, 1), 0);
    // Nor does either store see the other's keys.
    EXPECT_FALSE(w->GetPreferences().HasKey("_coins"));
    EXPECT_FALSE(w->GetSettings().HasKey(Haptics::kPreferenceKey));
}

TEST(PreferencesTest, PreferencesSurviveARestartInTheirOwnFile) {
    TempDir data;
    {
        World world({.dataDir = data.Path()});
        world.GetPreferences().SetInt(Haptics::kPreferenceKey, 0);
        world.GetSettings().SetInt("_coins", 7);
        world.Step(1.0f / 60);
        world.GetSettings().DeleteAll();  // the tutorial's erase at quit
        world.Quit();
    }
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "preferences.db"));
    World world({.dataDir = data.Path()});
    EXPECT_EQ(world.GetPreferences().GetInt(Haptics::kPreferenceKey, 1), 0);
    EXPECT_FALSE(world.GetSettings().HasKey("_coins"));
}

// The file is made with the world: the first haptic tap, in the middle of a fight, must not
// wait for the disk to create it.
TEST(PreferencesTest, TheirFileIsMadeWithTheWorldBeforeAnyTap) {
    TempDir data;
    World world({.dataDir = data.Path()});
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "preferences.db"));
}

TEST(PreferencesTest, CommittedWithTheFrameLikeTheSettings) {
    TempDir data;
    World world({.dataDir = data.Path()});
    world.GetPreferences().SetInt(Haptics::kPreferenceKey, 0);
    world.Step(1.0f / 60);
    // A second connection sees the frame's write once the writer has stored it.
    world.GetPreferences().Flush();
    Settings reader(data.Path() / "preferences.db");
    EXPECT_EQ(reader.GetInt(Haptics::kPreferenceKey, 1), 0);
}

TEST(PreferencesTest, TheHapticTapFollowsTheVibrationChoice) {
    struct Case {
        std::optional<int> stored;
        bool tapped;
    };
    const Case cases[] = {{std::nullopt, true}, {1, true}, {0, false}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "unset");
        TestWorld w;
        if (c.stored) w->GetPreferences().SetInt(Haptics::kPreferenceKey, *c.stored);
        Haptics::ResetCount();
        Haptics::Tap();
        EXPECT_EQ(Haptics::TapCount(), c.tapped ? 1u : 0u);
        EXPECT_EQ(Haptics::Enabled(w.World()), c.tapped);
    }
    TestWorld w;
    Haptics::SetEnabled(w.World(), false);
    Haptics::ResetCount();
    Haptics::Tap();
    Haptics::SetEnabled(w.World(), true);
    Haptics::Tap();
    EXPECT_EQ(Haptics::TapCount(), 1u);
}

}  // namespace
}  // namespace lootvale::platform

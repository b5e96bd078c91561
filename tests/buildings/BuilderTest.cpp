/*
 * Checks a builder from load to construction: what it shows for a stored state, what a paid build
 * changes, what the development key does and what it reports for bad content. Load writes the
 * settings first, then loads the scene and steps once, so each test chooses the state the builder
 * wakes up in. The small readers below look at the scene, the wallet and the settings rather than
 * at the builder alone, because a build has to keep all of them in agreement. One test opens a
 * second world on the same folders to see what persists.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "buildings/Builder.h"
#include "buildings/VillageScene.h"
#include "economy/Economy.h"
#include "platform/Animator.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/ParticleEffect.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Text.h"

namespace lootvale::core::buildings {
namespace {

using lootvale::testing::HeroObject;
using lootvale::testing::SceneOf;
using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;
using lootvale::testing::VillageContent;

// 'f' is 102 in ASCII, the number the scene gives as _openKey; the two have to change together.
constexpr int kForgeKey = 'f';

// One builder "Forge hall" for 150 coins, its building (with the grow animation) and its place.
std::string ForgeScene() {
    // The building's name \"Forge hall\" differs from its object's name \"Forge\", so the tests
    // can tell the settings key and the title from the object path.
    return SceneOf(
        {HeroObject("Hero", "", "", R"(, {"type": "Economy"})"), R"({"name": "Forge", "components": [
        {"type": "Builder", "_name": "Forge hall", "_cost": 150, "_building": "Building", "_place": "Place",
         "_buildFX": "Fx", "_costText": "Place/Cost", "_titleText": "Place/Title", "_player": "/Hero",
         "_openKey": 102}],
      "children": [
        {"name": "Building", "components": [{"type": "Animator", "_controller": "Anim/Building"}]},
        {"name": "Place", "children": [{"name": "Cost", "components": [{"type": "Text"}]},
                                       {"name": "Title", "components": [{"type": "Text"}]}]},
        {"name": "Fx", "components": [{"type": "ParticleEffect", "_playOnEnable": false, "_duration": 100}]}]})"});
}

class BuilderTest : public ::testing::Test {
protected:
    // `stored` is the value under the builder's key before the scene loads (none: no key).
    void Load(std::optional<int> stored, int coins = 0) {
        // The key is the builder's _name, not the object's name, and it has to exist before the
        // scene loads for the builder to find it at creation.
        if (stored) w->GetSettings().SetInt("Forge hall", *stored);
        w->GetSettings().SetInt("_coins", coins);
        w.LoadJson(ForgeScene());
        w.Step();
    }
    Builder& Forge() { return *w.Find("Forge").GetComponent<Builder>(); }
    bool BuildingShown() { return w.Find("Forge/Building").ActiveSelf(); }
    bool PlaceShown() { return w.Find("Forge/Place").ActiveSelf(); }
    std::string Label(const char* name) {
        return w.Find(std::string("Forge/Place/") + name).GetComponent<platform::Text>()->GetText();
    }
    // _playOnEnable is false, so loading does not start the effect, and _duration 100 keeps it
    // playing long after the few frames a test steps.
    bool EffectPlayed() { return w.Find("Forge/Fx").GetComponent<platform::ParticleEffect>()->IsPlaying(); }
    bool GrowTriggered() {
        return w.Find("Forge/Building").GetComponent<platform::Animator>()->IsTriggerSet("Upscale");
    }
    int Coins() { return w.Find("Hero").GetComponent<player::Economy>()->Coins(); }
    // The fallback -99 is none of the values the tests store, so a missing key cannot pass for a
    // stored 0 or -1.
    int Stored() { return w->GetSettings().GetInt("Forge hall", -99); }

    VillageContent content;
    // Both folders are declared ahead of the world because its initializer uses their paths. The
    // data folder is a member so that a second world can be opened on it.
    TempDir data;
    TestWorld w{{.contentDir = content.Root(), .dataDir = data.Path()}};
};

// ---------------------------------------------------------------- creation

TEST_F(BuilderTest, FirstStartShowsThePlaceWithPriceAndUpperCaseTitle) {
    Load(std::nullopt);
    EXPECT_FALSE(Forge().IsBuilded());
    EXPECT_TRUE(PlaceShown());
    EXPECT_FALSE(BuildingShown());
    EXPECT_EQ(Label("Cost"), "150");
    EXPECT_EQ(Label("Title"), "FORGE HALL");
    EXPECT_FALSE(w->GetSettings().HasKey("Forge hall")) << "reading writes nothing";
}

// Values other than 1 count as not built, including 2 and -1, so the stored number is not treated
// as a plain true or false.
struct StoredCase {
    int stored;
    bool built;
};

class BuilderStored : public BuilderTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(BuilderStored, OnlyOneMeansBuilt) {
    const StoredCase& c = GetParam();
    Load(c.stored);
    EXPECT_EQ(Forge().IsBuilded(), c.built);
    EXPECT_EQ(BuildingShown(), c.built);
    EXPECT_EQ(PlaceShown(), !c.built);
    // A building that already stands appears as it is: no effect, no growing.
    EXPECT_FALSE(EffectPlayed());
    EXPECT_FALSE(GrowTriggered());
    EXPECT_EQ(Stored(), c.stored) << "creation never rewrites the key";
}

INSTANTIATE_TEST_SUITE_P(Builder, BuilderStored,
                         ::testing::Values(StoredCase{1, true}, StoredCase{2, false}, StoredCase{0, false},
                                           StoredCase{-1, false}),
                         [](const auto& info) {
                             // Test names may not contain a minus sign, so -1 becomes
                             // \"StoredMinus1\" while 2 becomes \"Stored2\".
                             int v = info.param.stored;
                             return "Stored" + (v < 0 ? "Minus" + std::to_string(-v) : std::to_string(v));
                         });

// ---------------------------------------------------------------- paying

TEST_F(BuilderTest, CoinsEqualToThePriceConstruct) {
    // Exactly the price: 150 - 150 = 0, so the comparison has to accept equality.
    Load(std::nullopt, 150);
    Forge().Build();
    EXPECT_TRUE(Forge().IsBuilded()) << "at once, when Build returns";
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(Stored(), 1);
    EXPECT_FALSE(PlaceShown());
    EXPECT_TRUE(BuildingShown());
    EXPECT_TRUE(EffectPlayed());
    EXPECT_TRUE(GrowTriggered());
}

TEST_F(BuilderTest, OneCoinShortChangesNothing) {
    // Capturing starts before the load, so a message from creation would fail the test as well as
    // one from the refused build.
    platform::LogCapture log;
    Load(std::nullopt, 149);
    Forge().Build();
    w.Step();
    EXPECT_FALSE(Forge().IsBuilded());
    EXPECT_EQ(Coins(), 149);
    EXPECT_FALSE(w->GetSettings().HasKey("Forge hall"));
    EXPECT_TRUE(PlaceShown());
    EXPECT_FALSE(BuildingShown());
    EXPECT_FALSE(EffectPlayed());
    EXPECT_TRUE(log.Lines().empty()) << "refused quietly";
}

TEST_F(BuilderTest, BuildingAgainPaysAgain) {
    // Enough for two builds: 300 - 150 - 150 = 0. Build does not refuse when the building already
    // stands, so a caller that must not pay twice has to check first.
    Load(std::nullopt, 300);
    Forge().Build();
    Forge().Build();
    EXPECT_EQ(Coins(), 0);
    EXPECT_TRUE(BuildingShown());
}

TEST_F(BuilderTest, ConstructedBuildingSurvivesARestart) {
    Load(std::nullopt, 150);
    Forge().Build();
    w.Step();
    w->Quit();

    // No settings are written for this world, so the standing building and the 0 coins can only
    // come from what the first run left behind.
    TestWorld again{{.contentDir = content.Root(), .dataDir = data.Path()}};
    again.LoadJson(ForgeScene());
    again.Step();
    EXPECT_TRUE(again.Find("Forge").GetComponent<Builder>()->IsBuilded());
    EXPECT_TRUE(again.Find("Forge/Building").ActiveSelf());
    EXPECT_FALSE(again.Find("Forge/Place").ActiveSelf());
    EXPECT_EQ(again.Find("Hero").GetComponent<player::Economy>()->Coins(), 0);
}

// ---------------------------------------------------------------- development key

struct KeyCase {
    const char* name;
    std::optional<int> stored;
};

class BuilderKey : public BuilderTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(BuilderKey, ConstructsForFreeWithoutEffectOrGrowing) {
    // 500 would cover the price, so an unchanged total shows that the key costs nothing, not that
    // money was short.
    Load(GetParam().stored, 500);
    w->GetInput().PressKey(kForgeKey);
    w.Step();
    EXPECT_TRUE(Forge().IsBuilded());
    EXPECT_TRUE(BuildingShown());
    EXPECT_FALSE(PlaceShown());
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(Coins(), 500);
    EXPECT_FALSE(EffectPlayed());
    EXPECT_FALSE(GrowTriggered());
}

// The second case starts from a stored 1 and shows that the key leaves a standing building
// standing, again without effect or growing.
INSTANTIATE_TEST_SUITE_P(Builder, BuilderKey,
                         ::testing::Values(KeyCase{"OnThePlace", std::nullopt},
                                           KeyCase{"OnAStandingBuilding", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuilderTest, OtherKeysBuildNothing) {
    Load(std::nullopt);
    w->GetInput().PressKey(platform::KeyCode::A);
    w.Step();
    EXPECT_FALSE(Forge().IsBuilded());
}

// ---------------------------------------------------------------- bad content

TEST_F(BuilderTest, MissingPlayerIsReportedAndBuildsNothing) {
    platform::LogCapture log;
    // Neither a hero nor a _player field is present, so there is no wallet to charge. The scene
    // has no building child either, so only the place can be checked.
    w.LoadJson(SceneOf(
        {R"({"name": "Forge", "components": [{"type": "Builder", "_name": "Forge hall", "_place": "Place"}],
                          "children": [{"name": "Place"}]})"}));
    w.Step();
    Forge().Build();
    EXPECT_FALSE(Forge().IsBuilded());
    EXPECT_TRUE(PlaceShown());
    EXPECT_TRUE(log.ContainsSubstring("Forge: _player has no wallet"));
}

TEST_F(BuilderTest, EmptyNameIsReported) {
    platform::LogCapture log;
    w.LoadJson(SceneOf({R"({"name": "Forge", "components": [{"type": "Builder"}]})"}));
    // Read without stepping a frame: the report is already there once the scene has loaded.
    EXPECT_TRUE(log.ContainsSubstring("Forge: _name is empty"));
}

}  // namespace
}  // namespace lootvale::core::buildings

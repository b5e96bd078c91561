// The components that follow a dungeon run: the count of living enemies, the progress bar, the
// two ways the exit is revealed, the exit portal and the title label.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "characters/HeroScene.h"
#include "characters/Player.h"
#include "dungeons/DungeonManager.h"
#include "dungeons/DungeonProgress.h"
#include "dungeons/DungeonProgressBar.h"
#include "dungeons/DungeonScenes.h"
#include "enemies/Enemy.h"
#include "enemies/EnemyScenes.h"
#include "items/LootTestKit.h"
#include "platform/Animator.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "ui/Popup.h"
#include "ui/UiManager.h"

namespace lootvale::core::dungeons {
namespace {

using lootvale::testing::DroppedItemsParentSpec;
using lootvale::testing::DungeonUiObject;
using lootvale::testing::EnemyObject;
using lootvale::testing::EnemySpec;
using lootvale::testing::HeroObject;
using lootvale::testing::LootContent;
using lootvale::testing::ManagerObject;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;

// The chest opens on "Open"; 0.3 s into its opening clip it releases its loot (DropReward).
const LootContent& Content() {
    static LootContent content;
    // A static initialised by a lambda writes the file once. It has to follow the content object,
    // because it writes beneath that object's root and a file stream does not create folders.
    static const bool chest = [] {
        // Opening lasts 0.5 s and releases the loot at 0.3 s, then passes to Opened when the clip
        // ends. No transition leads out of Opened, so another trigger cannot replay the drop.
        std::ofstream(content.Root() / "Resources/Anim/Chest.json") << R"({"asset": "AnimatorController",
            "parameters": [{"name": "Open", "type": "Trigger"}],
            "defaultState": "Closed",
            "states": [{"name": "Closed"}, {"name": "Opening", "clip": "Opening"}, {"name": "Opened"}],
            "transitions": [{"from": "Closed", "to": "Opening", "conditions": [{"parameter": "Open"}]},
                            {"from": "Opening", "to": "Opened", "exitTime": 1}],
            "clips": [{"name": "Opening", "duration": 0.5, "events": [{"time": 0.3, "method": "DropReward"}]}]})";
        return true;
    }();
    (void)chest;
    return content;
}

// Enemies standing still (no movers), "Enemy0".."EnemyN-1" under "Wave".
std::string Wave(int count, const std::string& inactive = "") {
    std::string children;
    for (int i = 0; i < count; ++i) {
        // Enemies stand three units apart along x: Enemy0 at 0, Enemy1 at 3, Enemy2 at 6.
        EnemySpec e{.name = "Enemy" + std::to_string(i), .position = {3.0f * i, 0, 10}, .sight = -1};
        children += (i ? ", " : "") + EnemyObject(e);
    }
    // The optional extra enemy is part of the same group but starts inactive, for testing who is
    // counted at creation.
    if (!inactive.empty()) {
        EnemySpec e{.name = inactive, .position = {0, 0, -10}, .sight = -1, .active = false};
        children += ", " + EnemyObject(e);
    }
    return R"({"name": "Wave", "children": [)" + children + "]}";
}

std::string PortalObject(bool active) {
    return R"({"name": "Portal", "active": )" + std::string(active ? "true" : "false") + R"(, "position": [20, 0, 0],
        "components": [{"type": "SphereCollider", "_isTrigger": true, "_radius": 1}, {"type": "Portal"}]})";
}

std::string Progress() { return R"({"name": "Run", "components": [{"type": "DungeonProgress"}]})"; }

std::string Bar() {
    // The fill starts at 0.5, a value the bar would overwrite as soon as it loaded, so an
    // untouched bar can be told from an empty one.
    return R"({"name": "Bar", "components": [{"type": "Image", "_fillAmount": 0.5},
        {"type": "DungeonProgressBar", "_image": ".", "text": "Count"}],
      "children": [{"name": "Count", "components": [{"type": "Text"}]}]})";
}

class DungeonRunTest : public ::testing::Test {
protected:
    void Load(const std::vector<std::string>& objects) {
        w.LoadJson(SceneOf(objects));
        // One frame lets the loaded components start before a test looks at them.
        w.Step();
    }
    enemies::Enemy& EnemyAt(int i) { return *w.Find("Wave/Enemy" + std::to_string(i)).GetComponent<enemies::Enemy>(); }
    // A hit of 100 is enough to kill one of these enemies. It lands immediately, while the
    // reactions of other components may need a further step.
    void Kill(int i) { EnemyAt(i).GetAttack(100); }
    DungeonProgress& Run() { return *w.Find("Run").GetComponent<DungeonProgress>(); }
    float Fill() { return w.Find("Bar").GetComponent<platform::Image>()->FillAmount(); }
    std::string Label() { return w.Find("Bar/Count").GetComponent<platform::Text>()->GetText(); }
    bool PortalShown() { return w.Find("Portal").ActiveSelf(); }
    // Counts the children of the object that collects drops. Loot from enemies and from the chest
    // lands there together.
    size_t Dropped() { return w.Find("Dropped").GetTransform().ChildCount(); }

    TestWorld w{{.contentDir = Content().Root()}};
};

// The total is fixed when the run is created, while the living count falls with each counted
// death. Activating an enemy later changes neither number.
TEST_F(DungeonRunTest, CountsTheEnemiesActiveAtItsCreationOnly) {
    Load({Wave(3, "Sleeper"), DroppedItemsParentSpec(), Progress()});
    EXPECT_EQ(DungeonProgress::Instance.Get(), &Run());
    EXPECT_EQ(Run().AllEnemies(), 3);
    EXPECT_EQ(Run().enemies.Count(), 3);

    // Woken later, it is never counted, and its death changes nothing.
    platform::SceneObject& sleeper = w.Find("Wave/Sleeper");
    sleeper.SetActive(true);
    w.Step();
    // The sleeper dies while three counted enemies live. Had its death been subtracted, the count
    // would read 2 and the run would end one enemy early.
    sleeper.GetComponent<enemies::Enemy>()->GetAttack(100);
    EXPECT_EQ(Run().enemies.Count(), 3);

    for (int i = 0; i < 3; ++i) Kill(i);
    EXPECT_TRUE(Run().AllEnemiesIsDead());
    EXPECT_EQ(Run().AllEnemies(), 3);
}

TEST_F(DungeonRunTest, BarFillsWithTheShareKilledAndTheLabelShowsOnlyTheLiving) {
    // Starts before the load, because the bar writes its first lines while the scene comes up.
    platform::LogCapture log;
    Load({Wave(4), DroppedItemsParentSpec(), Progress(), Bar()});
    EXPECT_EQ(log.Count("Load progress"), 1u);
    EXPECT_EQ(log.Count("4/4"), 1u);
    EXPECT_FLOAT_EQ(Fill(), 0.0f);
    EXPECT_EQ(Label(), "4");

    // The log line gives living over total and the fill is the share killed: with 3 of 4 alive it
    // is 1 - 3/4 = 0.25, and with 1 of 4 alive it is 0.75.
    struct Step {
        std::vector<int> kills;  // in one frame
        const char* line;
        float fill;
        const char* label;
    } steps[] = {
        {{0}, "3/4", 0.25f, "3"},
        {{1, 2}, "1/4", 0.75f, "1"},  // faster than one per frame: straight to the latest count
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line);
        for (int i : s.kills) Kill(i);
        w.Step();
        EXPECT_EQ(log.Count(s.line), 1u);
        EXPECT_FLOAT_EQ(Fill(), s.fill);
        EXPECT_EQ(Label(), s.label) << "the label is the count alone; count over total goes to the log";
    }
    // Two deaths fell in one frame, so the bar went from 3 to 1 and the count in between was not
    // reported.
    EXPECT_EQ(log.Count("2/4"), 0u);

    // Shown again (the HUD comes back after every popup): reloads once, still one report per change.
    w.Find("Bar").SetActive(false);
    w.Find("Bar").SetActive(true);
    EXPECT_EQ(log.Count("Load progress"), 2u);
    // One line came from the kills and the second from the reload, which repeats the current
    // state.
    EXPECT_EQ(log.Count("1/4"), 2u);
    Kill(3);
    w.Step(3);
    // A single line after the bar was hidden and shown proves that it listens once; a leftover
    // listener from before would report the same death twice.
    EXPECT_EQ(log.Count("0/4"), 1u);
    EXPECT_FLOAT_EQ(Fill(), 1.0f);
    EXPECT_EQ(Label(), "0");
}

// Without a progress object in the scene the bar keeps its preset fill of 0.5 and its empty label,
// and does not load.
TEST_F(DungeonRunTest, BarWithoutARunningDungeonDoesNothing) {
    platform::LogCapture log;
    Load({Bar()});
    EXPECT_FALSE(log.Contains("Load progress"));
    EXPECT_FLOAT_EQ(Fill(), 0.5f);
    EXPECT_EQ(Label(), "");
}

TEST_F(DungeonRunTest, FinalHandlerRevealsThePortalAtTheFirstFrameAfterTheLastDeath) {
    Load({Wave(2), DroppedItemsParentSpec(), Progress(), PortalObject(false),
          R"({"name": "Exit", "components": [{"type": "DungeonFinalHandler", "_portal": "/Portal"}]})"});
    Kill(0);
    // Several frames with one enemy left show that a partial clear is not enough, however long it
    // lasts.
    w.Step(5);
    EXPECT_FALSE(PortalShown());
    Kill(1);
    // The death alone does not reveal the portal; the handler acts in the following frame.
    EXPECT_FALSE(PortalShown());
    w.Step();
    EXPECT_TRUE(PortalShown());
}

TEST_F(DungeonRunTest, ChestRevealsThePortalOnlyAtItsDropFrameTogetherWithItsLoot) {
    Load({Wave(1), DroppedItemsParentSpec(), Progress(), PortalObject(false),
          R"({"name": "Chest", "components": [{"type": "Animator", "_controller": "Anim/Chest"},
              {"type": "ChestRewardContainer", "_baseItem": "Drops/Item",
               "dropDatas": [{"_items": ["Items/Base/Coin"], "_minItemsAmount": 2, "_maxItemsAmount": 2}]},
              {"type": "RewardHandler", "_portal": "/Portal"}]})"});
    platform::Animator& chest = *w.Find("Chest").GetComponent<platform::Animator>();
    // While the enemy lives the chest must stay closed, so a few idle frames come before the kill.
    w.Step(10);
    EXPECT_EQ(chest.CurrentStateName(), "Closed");

    Kill(0);
    // The dead enemy may drop loot into the same parent, so its share is recorded here and the
    // chest's part is measured as the difference.
    const size_t enemyLoot = Dropped();
    w.Step(2);
    EXPECT_EQ(chest.CurrentStateName(), "Opening");
    EXPECT_FALSE(PortalShown()) << "cleared, but the chest has not reached its drop frame";
    EXPECT_EQ(Dropped(), enemyLoot);
    // Two frames plus 0.2 s are still short of the drop at 0.3 s. The further 0.15 s carries the
    // clip past it, and the portal and the loot must then appear together.
    w.StepSeconds(0.2f);
    EXPECT_FALSE(PortalShown());
    w.StepSeconds(0.15f);
    EXPECT_TRUE(PortalShown());
    EXPECT_EQ(Dropped(), enemyLoot + 3) << "the chest's loot came with the portal";
    // Two seconds outlast the 0.5 s clip, so a repeated opening would show up as more loot.
    w.StepSeconds(2);
    EXPECT_EQ(Dropped(), enemyLoot + 3) << "the chest opens once";
}

TEST_F(DungeonRunTest, PortalOpensTheWinScreenForThePlayerAndIgnoresEveryOtherCollider) {
    platform::LogCapture log;
    // Starts far from the portal at x = 20, so that its later move is what brings it into contact.
    EnemySpec stray{.name = "Stray", .position = {0, 0, -20}, .sight = -1};
    Load({DungeonUiObject(), HeroObject("Hero", "", "", R"(, {"type": "Economy"})"), EnemyObject(stray),
          PortalObject(true), DroppedItemsParentSpec()});
    // This scene has no dungeon manager to switch the button on, so it is done by hand; otherwise
    // the later check that the portal hides it would prove nothing.
    ui::UiManager::Instance->EnableVillageButton();

    w.Find("Stray").GetTransform().SetPosition({20, 0, 0});
    w.Step(3);
    EXPECT_FALSE(w.Find("UI/Win").ActiveSelf()) << "an enemy's body in the portal";
    EXPECT_TRUE(w.Find("UI/Hud/Village").ActiveSelf());

    // The enemy is still inside the portal when the hero arrives, so its presence must not block
    // the player's entry.
    w.Find("Hero").GetTransform().SetPosition({20, 0, 0.5f});
    w.Step();
    EXPECT_TRUE(w.Find("UI/Win").ActiveSelf());
    EXPECT_FALSE(w.Find("UI/Hud/Village").ActiveSelf());
    // The win screen has to know which player it serves, and the portal's opening passes that
    // player on.
    EXPECT_EQ(w.Find("UI/Win").GetComponent<ui::Popup>()->player.Get(), player::Player::Instance.Get());
}

TEST_F(DungeonRunTest, TitleReadsTheTitleAndTheCurrentDungeonNumberEachTimeItShows) {
    // Stored id 2 is shown as 3. The first label relies on the built-in title and the second
    // replaces it with its own, keeping the number.
    w->GetSettings().SetInt("CurrentDungeon", 2);
    Load({ManagerObject(),
          R"({"name": "Title", "components": [{"type": "Text"}, {"type": "DungeonNumber"}]})",
          R"({"name": "Custom", "components": [{"type": "Text"}, {"type": "DungeonNumber", "_title": "Level "}]})"});
    auto text = [&](const char* name) { return w.Find(name).GetComponent<platform::Text>()->GetText(); };
    EXPECT_EQ(text("Title"), "Dungeon 3");
    EXPECT_EQ(text("Custom"), "Level 3");

    // Opening wraps from id 2 to id 0, so the right number is now 1, yet the visible label keeps 3
    // until it is hidden and shown again.
    DungeonManager::Instance->OpenNewDungeon(false);  // from the last back to the first
    EXPECT_EQ(text("Title"), "Dungeon 3") << "read when shown, not followed";
    w.Find("Title").SetActive(false);
    w.Find("Title").SetActive(true);
    EXPECT_EQ(text("Title"), "Dungeon 1");
}

}  // namespace
}  // namespace lootvale::core::dungeons

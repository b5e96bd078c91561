/*
 * Covers what the Player adds on top of a general character: the shared Instance, access to
 * wallet, bag and weapon holder, upgrades, hiding the model, and the lose screen on death. Each
 * test loads a scene with just the objects it needs and works on the Player that Load returns.
 * Upgrades are checked both on the live component and in the world's settings, because some are
 * stored and some are not. The death test also needs the UI object, whose UiManager opens the
 * popup.
 */
#include <gtest/gtest.h>

#include "characters/HeroScene.h"
#include "characters/MovementsManager.h"
#include "characters/Player.h"
#include "characters/Vitality.h"
#include "economy/Economy.h"
#include "economy/Inventory.h"
#include "equipment/PlayersWeaponManager.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/World.h"
#include "ui/Popup.h"
#include "ui/UiManager.h"

namespace lootvale::core::player {
namespace {

using lootvale::testing::HeroContent;
using lootvale::testing::HeroObject;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;
using lootvale::testing::UiObject;

class PlayerTest : public ::testing::Test {
protected:
    Player& Load(const std::vector<std::string>& objects) {
        w.LoadJson(SceneOf(objects));
        return *w.Find("Hero").GetComponent<Player>();
    }

    HeroContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

TEST_F(PlayerTest, EachScenesPlayerBecomesTheInstance) {
    Player& first = Load({HeroObject()});
    EXPECT_EQ(Player::Instance.Get(), &first);
    Player& second = Load({HeroObject()});
    // Instance is static and outlives a scene, so the newer Player has to replace the older one.
    EXPECT_EQ(Player::Instance.Get(), &second);
}

TEST_F(PlayerTest, FindsItsWalletBagAndWeaponHolder) {
    platform::LogCapture log;  // the holder has no weapon in this scene
    Player& hero = Load(
        {HeroObject("Hero", "", "",
                    R"(, {"type": "Economy"}, {"type": "Inventory"}, {"type": "PlayersWeaponManager"})")});
    auto& o = w.Find("Hero");
    EXPECT_EQ(hero.Economy().Get(), o.GetComponent<Economy>().Get());
    EXPECT_EQ(hero.Inventory().Get(), o.GetComponent<Inventory>().Get());
    EXPECT_EQ(hero.WeaponManager().Get(), o.GetComponent<weapons::PlayersWeaponManager>().Get());
    EXPECT_TRUE(hero.Economy() && hero.Inventory() && hero.WeaponManager());

    w.Step();
    const int slots = hero.Inventory()->MaxSize();
    hero.UpgradeInventory();
    EXPECT_EQ(hero.Inventory()->MaxSize(), slots + 1);
    // The new capacity must reach the settings too, not just the live bag.
    EXPECT_EQ(w->GetSettings().GetInt("InventoryCapacity", 0), slots + 1);
}

TEST_F(PlayerTest, IsAttackableUntilItDies) {
    Player& hero = Load({HeroObject()});
    w.Find("Hero").GetTransform().SetPosition({3.0f, 0.0f, -2.0f});
    // Going through the interface checks the view of the hero that code knowing only IAttackable
    // gets.
    interfaces::IAttackable& target = hero;
    EXPECT_EQ(target.Position(), glm::vec3(3.0f, 0.0f, -2.0f));
    EXPECT_EQ(&target.Transform(), &w.Find("Hero").GetTransform());
    EXPECT_FALSE(target.WasDisabled());
    // Of the 6 starting health this leaves 1, so the hero still counts as a target. The next hit
    // of 1 takes the last of it.
    target.GetAttack(5);
    EXPECT_FALSE(target.WasDisabled());
    target.GetAttack(1);
    EXPECT_TRUE(target.WasDisabled());
}

TEST_F(PlayerTest, PowerUpgradeChangesNothing) {
    Player& hero = Load({HeroObject()});
    auto* v = hero.Vitality().Get();
    hero.UpgradePower();
    EXPECT_EQ(v->LevelPower(), 0);
    EXPECT_EQ(v->HitPower(), 1);
    // Empty settings show that the call did not store anything either.
    EXPECT_TRUE(w->GetSettings().All().empty());
}

TEST_F(PlayerTest, HealthUpgradeGoesThroughVitalityUntilLevelFive) {
    // The settings must be written before the load, because Vitality reads them when it is
    // created. Level 4 with 9 health leaves room for exactly one upgrade, to level 5 with 10, and
    // the second call must change nothing.
    w->GetSettings().SetInt("LevelHealth", 4);
    w->GetSettings().SetInt("PlayerHealth", 9);
    Player& hero = Load({HeroObject()});
    hero.UpgradeHealth();
    EXPECT_EQ(hero.Vitality()->LevelHealth(), 5);
    EXPECT_EQ(w->GetSettings().GetInt("PlayerHealth", 0), 10);
    hero.UpgradeHealth();
    EXPECT_EQ(hero.Vitality()->LevelHealth(), 5);
    EXPECT_EQ(hero.Vitality()->MaximumHealth(), 10);
    EXPECT_EQ(w->GetSettings().GetInt("PlayerHealth", 0), 10);
}

TEST_F(PlayerTest, HiddenHeroStillMoves) {
    Player& hero = Load({HeroObject(), UiObject()});
    // Hides the Model child only. The hero object stays active, so its components go on updating
    // and the key press below still moves it.
    hero.DisableView();
    EXPECT_FALSE(w.Find("Hero/Model").ActiveSelf());
    w->GetInput().SetKey(platform::KeyCode::D, true);
    w.Step(2);
    EXPECT_GT(w.Find("Hero").GetTransform().Position().x, 0.0f);
    hero.EnableView();
    EXPECT_TRUE(w.Find("Hero/Model").ActiveSelf());
}

TEST_F(PlayerTest, DeathOpensTheLoseScreenOnce) {
    Player& hero = Load({HeroObject(), UiObject()});
    auto* ui = ui::UiManager::Instance.Get();
    ASSERT_NE(ui, nullptr);
    platform::LogCapture log;

    hero.GetAttack(100);
    // Checked without stepping a frame, so the popup must open during the hit itself.
    EXPECT_TRUE(w.Find("UI/Lose").ActiveSelf());
    EXPECT_FALSE(w.Find("UI/Hud").ActiveSelf());
    EXPECT_TRUE(ui->PopupIsOpened());
    // The popup is handed the Player that died.
    EXPECT_EQ(ui->GetPopup(ui::TypePopup::Lose)->player.Get(), &hero);
    EXPECT_EQ(log.Count("Player death"), 1u);
    // Counts every warning since the capture began, so a second one from any step of the death
    // would fail here.
    EXPECT_EQ(log.Count(platform::LogLevel::Warning), 1u);

    // A later hit on the dead hero opens nothing again.
    ui->ClosePopup(ui::TypePopup::Lose);
    hero.GetAttack(100);
    // Gives anything delayed until the next frame a chance to appear before the popup is checked
    // again.
    w.Step();
    EXPECT_FALSE(w.Find("UI/Lose").ActiveSelf());
    EXPECT_FALSE(ui->PopupIsOpened());
    EXPECT_EQ(log.Count("Player death"), 1u);
}

}  // namespace
}  // namespace lootvale::core::player

/*
 * Checks the three things a weapon change can touch: the template in hand, the models shown on the
 * hero and the equipped flag in the bag. SetWeapon takes a weapon id and a bag entry id, and the
 * tests vary the two to see which of the three follow. Further cases cover hands with missing or
 * doubled models, and number keys routed through the test handler. Most tests begin with Load,
 * which leaves 501 in hand and 502 waiting in the bag.
 */
#include "equipment/PlayersWeaponManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/Weapon.h"
#include "combat/Attacker.h"
#include "combat/CombatTestKit.h"
#include "economy/Inventory.h"
#include "equipment/TestWeaponHandler.h"
#include "items/LootTestKit.h"
#include "platform/Input.h"
#include "platform/Settings.h"

namespace lootvale::core::weapons {
namespace {

using lootvale::testing::HeroOptions;
using lootvale::testing::HeroSpec;
using lootvale::testing::LootContent;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;

class PlayersWeaponManagerTest : public ::testing::Test {
protected:
    // A hero with a fresh bag (weapon 501 equipped) and one more entry of kind 502.
    void Load(const HeroOptions& o = {}) {
        w.LoadJson(SceneOf({HeroSpec(o)}));
        // The wait gives the fresh bag time to appear with 501 equipped. The 502 added afterwards
        // stays unequipped.
        w.StepSeconds(0.6f);
        Bag().AddItem(502, false);
    }
    PlayersWeaponManager& Hand() { return *w.Find("Hero").GetComponent<PlayersWeaponManager>(); }
    player::Inventory& Bag() { return *w.Find("Hero").GetComponent<player::Inventory>(); }
    int InHand() { return Hand().CurrentWeaponTemplate->id; }
    // Returns a list and not a single id, so that two entries flagged at once would show up as a
    // failure.
    std::vector<int> Equipped() {
        std::vector<int> out;
        for (auto& e : Bag().Items())
            if (e->isEquipped) out.push_back(e->weaponId);
        return out;
    }
    // Gives the first entry of the kind, or -1 if there is none. Since -1 is also what the tests
    // pass for no entry, a missing one would quietly turn an equip into a change of hand only.
    int EntryOf(int kind) {
        for (auto& e : Bag().Items())
            if (e->weaponId == kind) return e->id;
        return -1;
    }
    // The number is the position in the models list, not a weapon id: by default M0 is 501, M1 is
    // 502 and M2 is 503.
    platform::SceneObject& Model(int i) { return w.Find("Hero/Model/Hand/M" + std::to_string(i)); }
    std::vector<bool> ModelsShown(int n) {
        std::vector<bool> out;
        for (int i = 0; i < n; ++i) out.push_back(Model(i).ActiveSelf());
        return out;
    }

    // Declared before w because the world's content directory is taken from it during
    // construction.
    LootContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

TEST_F(PlayersWeaponManagerTest, StartsWithTheSceneTemplateAndItsModel) {
    // Loads directly and checks without stepping, so the template and its model have to be in
    // place as soon as the scene is loaded.
    w.LoadJson(SceneOf({HeroSpec({.startingWeapon = 503})}));
    EXPECT_EQ(InHand(), 503);
    EXPECT_EQ(ModelsShown(3), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(Hand().Weapon().Get(), Model(2).GetComponent<Weapon>().Get());
    EXPECT_EQ(Hand().GetAttacker()->Damage(), 1);
}

TEST_F(PlayersWeaponManagerTest, SetWeaponByIdAloneChangesTheHandButNoBagFlag) {
    Load();
    Hand().SetWeapon(502, -1);
    EXPECT_EQ(InHand(), 502);
    EXPECT_EQ(ModelsShown(3), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(Hand().Weapon().Get(), Model(1).GetComponent<Weapon>().Get());
    // The hand holds 502 while the bag still flags 501: with -1 the two are allowed to differ.
    EXPECT_EQ(Equipped(), std::vector<int>{501});
}

TEST_F(PlayersWeaponManagerTest, SetWeaponWithAnEntryIdEquipsThatEntryOnly) {
    Load();
    Hand().SetWeapon(502, EntryOf(502));
    EXPECT_EQ(InHand(), 502);
    // One element only: equipping 502 also has to take the flag from 501.
    EXPECT_EQ(Equipped(), std::vector<int>{502});
}

TEST_F(PlayersWeaponManagerTest, AnUnknownWeaponIdReappliesTheCurrentOne) {
    Load();
    // Hidden by hand, so that its return proves the current weapon was applied again. If the
    // unknown id were simply ignored, the model would stay hidden.
    Model(0).SetActive(false);
    Hand().SetWeapon(999, EntryOf(502));
    EXPECT_EQ(InHand(), 501);
    EXPECT_EQ(Equipped(), std::vector<int>{501});  // the entry id is not used either
    EXPECT_EQ(ModelsShown(3), (std::vector<bool>{true, false, false}));
}

TEST_F(PlayersWeaponManagerTest, AViewWithoutAMatchingModelHidesAllAndKeepsTheWeapon) {
    // There is no model for 503, although its template can still be taken in hand.
    Load({.models = {501, 502}});
    Hand().SetWeapon(503, -1);
    EXPECT_EQ(InHand(), 503);
    EXPECT_EQ(ModelsShown(2), (std::vector<bool>{false, false}));
    // With no match there is nothing to replace the weapon component with, so the one found
    // earlier for 501 in M0 remains in use.
    EXPECT_EQ(Hand().Weapon().Get(), Model(0).GetComponent<Weapon>().Get());
}

TEST_F(PlayersWeaponManagerTest, TwoModelsOfOneIdAreBothShownAndTheLaterOnesTrailIsUsed) {
    testkit::RegisterTestKit();
    // M1 and M2 both carry id 502, so one change of weapon matches two models.
    Load({.models = {501, 502, 502}});
    Hand().SetWeapon(502, -1);
    EXPECT_EQ(ModelsShown(3), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(Hand().Weapon().Get(), Model(2).GetComponent<Weapon>().Get());

    // An attackable in reach makes the attacker show the trail of the weapon in use.
    auto& target = w->CreateObject("Target");
    target.SetLayer(w->GetContent()->LayerIndex("Target"));
    target.GetTransform().SetPosition({1, 0, 0});
    target.AddComponent<platform::SphereCollider>();
    target.AddComponent<testkit::TargetDummy>();
    w.StepSeconds(0.3f);
    EXPECT_TRUE(Model(2).GetTransform().Find("Trail")->Object().ActiveSelf());
    // M1 is visible as well, but its trail stays off because the attacker works with the weapon of
    // M2 only.
    EXPECT_FALSE(Model(1).GetTransform().Find("Trail")->Object().ActiveSelf());
}

TEST_F(PlayersWeaponManagerTest, NumberKeysSelectWeaponsZeroToThreeAndTheLastKeyWins) {
    struct Case {
        const char* name;
        std::vector<int> keys;  // pressed in the same frame
        std::vector<int> templates;
        int inHand;
    } cases[] = {
        {"key 1 selects weapon 0", {platform::KeyCode::Alpha1}, {0, 1, 501}, 0},
        {"keys 1 and 2 together: 2 wins", {platform::KeyCode::Alpha2, platform::KeyCode::Alpha1}, {0, 1, 501}, 1},
        {"key 3 without a weapon 2 keeps the current one", {platform::KeyCode::Alpha3}, {0, 1, 501}, 501},
        {"key 4 without a weapon 3 keeps the current one", {platform::KeyCode::Alpha4}, {0, 1, 501}, 501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Key n asks for weapon n - 1. The template lists hold 0, 1 and 501, so keys 3 and 4 ask
        // for ids 2 and 3, find nothing and leave 501 in hand.
        w.LoadJson(SceneOf({HeroSpec({.templates = c.templates, .models = {0, 1, 501}})}));
        w.Find("Hero").AddComponent<TestWeaponHandler>();
        // The handler is added after loading and gets one step before the keys go down in the next
        // frame.
        w.Step();
        // The two-key case presses 2 before 1 and still expects weapon 1, so the higher key wins
        // whatever the order of pressing.
        for (int key : c.keys) w->GetInput().PressKey(key);
        w.Step();
        EXPECT_EQ(InHand(), c.inHand);
        w.Step(3);  // a key counts once, in the frame it goes down
        EXPECT_EQ(InHand(), c.inHand);
    }
}

}  // namespace
}  // namespace lootvale::core::weapons

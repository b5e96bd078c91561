/*
 * Drives the hero's wallet in a small world built from JSON and compares four views of one
 * balance: what the wallet returns, what its events carry, what the settings hold and what the
 * labels show. A test seeds the settings first and loads the scene second, because a wallet takes
 * its balances from the settings as it starts. From then on each change goes from the wallet
 * through an update event to the counters, and then to the settings. The events are static, so
 * wallets of successive scenes share them, and a listener outlives the wallet it first heard.
 */
#include "economy/Economy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/CoinsCounter.h"
#include "economy/DiamondsCounter.h"
#include "platform/Event.h"
#include "platform/Input.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "support/TestWorld.h"

namespace lootvale::core::player {
namespace {

using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;

// A wallet and the two counters. The counters are kept across loads, as the HUD is.
constexpr const char* kWalletScene = R"({"objects": [
    {"name": "Counters", "keep": true, "children": [
        {"name": "Coins", "components": [{"type": "Text"}, {"type": "CoinsCounter"}]},
        {"name": "Diamonds", "components": [{"type": "Text"}, {"type": "DiamondsCounter"}]}]},
    {"name": "Hero", "components": [{"type": "Economy"}]}]})";

// Has no counters, so loading it over the first scene swaps the wallet while the kept counters
// stay, and loading it alone gives a wallet that no label follows.
constexpr const char* kWalletOnlyScene = R"({"objects": [{"name": "Hero", "components": [{"type": "Economy"}]}]})";

// Records every value an event carries while alive.
struct Recorder {
    // The handler captures this, so a Recorder has to stay where it was built. To catch an Init
    // value it must exist before Load, which is when that event is raised.
    explicit Recorder(platform::Event<int>& e) : connection(e.Connect([this](int v) { values.push_back(v); })) {}
    std::vector<int> values;
    // Declared after values so that it is destroyed first: the handler is gone before the vector
    // it appends to.
    platform::Connection connection;
};

class EconomyTest : public ::testing::Test {
protected:
    // The step gives the loaded objects a frame to run in before the test looks at them. Settings
    // that should count as stored balances have to be written before this call.
    void Load(const char* scene = kWalletScene) {
        w.LoadJson(scene);
        w.Step();
    }
    // Looked up on each call because a load replaces the hero; a reference held across Load would
    // point at the old wallet.
    Economy& Wallet() { return *w.Find("Hero").GetComponent<Economy>(); }
    std::string Shown(const char* counter) {
        return w.Find(std::string("Counters/") + counter).GetComponent<platform::Text>()->GetText();
    }
    platform::Settings& Stored() { return w->GetSettings(); }

    TestWorld w;
};

TEST_F(EconomyTest, FirstStartShowsZeroInBothCounters) {
    // Connected before Load, since the Init events are raised during it. The single 0 expected
    // from each also shows that a start raises them once.
    Recorder moneyInit(Economy::MoneyInit), diamondsInit(Economy::DiamondsInit);
    Load();
    EXPECT_EQ(Wallet().Coins(), 0);
    EXPECT_EQ(Wallet().Diamonds(), 0);
    EXPECT_EQ(Shown("Coins"), "0");
    EXPECT_EQ(Shown("Diamonds"), "0");
    EXPECT_EQ(moneyInit.values, std::vector<int>{0});
    EXPECT_EQ(diamondsInit.values, std::vector<int>{0});
    // Loading writes nothing.
    EXPECT_FALSE(Stored().HasKey("_coins"));
    EXPECT_FALSE(Stored().HasKey("_diamonds"));
}

// One spending attempt: balance is seeded in the settings before the load, and paid is the result
// expected from the call.
struct SpendCase {
    const char* name;
    bool diamonds;
    int balance;
    int amount;
    bool paid;
};

TEST_F(EconomyTest, SpendingPaysWithAnEqualBalanceAndRefusesOneMore) {
    const SpendCase cases[] = {
        {"coins, exactly the balance", false, 5, 5, true},
        {"coins, one more than the balance", false, 5, 6, false},
        {"diamonds, exactly the balance", true, 5, 5, true},
        {"diamonds, one more than the balance", true, 5, 6, false},
        {"coins, nothing with nothing", false, 0, 0, true},
    };
    for (const SpendCase& c : cases) {
        SCOPED_TRACE(c.name);
        const char* key = c.diamonds ? "_diamonds" : "_coins";
        // Each case starts from empty settings, so the currency and balance of the case before
        // cannot leak into this one.
        Stored().DeleteAll();
        Stored().SetInt(key, c.balance);
        Load();
        Stored().DeleteKey(key);  // so that "stored nothing" can be seen
        // Made after Load, so it holds just what the spending raises.
        Recorder updates(c.diamonds ? Economy::DiamondsUpdate : Economy::MoneyUpdate);

        // With 5 of 5 the call returns true, raises 0 and stores 0; with 6 of 5 it returns false,
        // the balance stays 5, and nothing is raised or stored. Spending 0 of 0 counts as paid, so
        // it too raises and stores a 0.
        const bool paid = c.diamonds ? Wallet().TrySpentDiamonds(c.amount) : Wallet().TrySpentMoney(c.amount);

        const int left = c.diamonds ? Wallet().Diamonds() : Wallet().Coins();
        EXPECT_EQ(paid, c.paid);
        if (c.paid) {
            EXPECT_EQ(left, c.balance - c.amount);
            EXPECT_EQ(updates.values, std::vector<int>{left});
            // The fallback of -999 differs from the 0 that each paid case leaves, so a missing key
            // fails here instead of passing as an empty balance.
            EXPECT_EQ(Stored().GetInt(key, -999), left);
        } else {
            EXPECT_EQ(left, c.balance);
            EXPECT_TRUE(updates.values.empty());
            EXPECT_FALSE(Stored().HasKey(key));
        }
    }
}

TEST_F(EconomyTest, EveryChangeRaisesTheNewBalanceBeforeStoringIt) {
    Stored().SetInt("_coins", 10);
    Load();
    int seenBalance = -1, seenStored = -1;
    // Reads the wallet and the settings instead of the event's argument, to catch the moment
    // between the two: the balance has already changed, the stored value has not. A handler that
    // needs the new amount must therefore not take it from the settings.
    auto c = Economy::MoneyUpdate.Connect([&](int) {
        seenBalance = Wallet().Coins();
        seenStored = Stored().GetInt("_coins", -1);
    });
    Wallet().AddCoins(0);  // a change of nothing still raises and stores
    EXPECT_EQ(seenBalance, 10);
    Stored().DeleteKey("_coins");
    Wallet().AddCoins(0);
    EXPECT_EQ(seenStored, -1);  // not yet stored while handlers run
    EXPECT_EQ(Stored().GetInt("_coins", -1), 10);
    // From 10, the handler sees a balance of 17 with 10 still stored; once the call returns, 17 is
    // stored.
    Wallet().AddCoins(7);
    EXPECT_EQ(seenBalance, 17);
    EXPECT_EQ(seenStored, 10);
    EXPECT_EQ(Stored().GetInt("_coins", -1), 17);
}

TEST_F(EconomyTest, NegativeBalancesAreStoredAndShownWithAMinusSign) {
    Stored().SetInt("_coins", 2);
    Stored().SetInt("_diamonds", 1);
    Load();
    // DecCoins and DecDiamonds do not refuse as the TrySpent calls do: 2 - 5 gives -3 and 1 - 1000
    // gives -999.
    Wallet().DecCoins(5);
    Wallet().DecDiamonds(1000);
    EXPECT_EQ(Wallet().Coins(), -3);
    EXPECT_EQ(Stored().GetInt("_coins", 0), -3);
    EXPECT_EQ(Shown("Coins"), "-3");
    EXPECT_EQ(Shown("Diamonds"), "-999");
    // Large balances have no grouping separator.
    Wallet().AddDiamonds(1234566);
    EXPECT_EQ(Shown("Diamonds"), "1233567");
}

TEST_F(EconomyTest, BalancesSaturateInsteadOfWrapping) {
    Load();
    Wallet().AddCoins(INT32_MAX);
    Wallet().AddCoins(1);
    EXPECT_EQ(Wallet().Coins(), INT32_MAX);
    // From 0 this reaches -2147483647, one above the minimum, so taking 5 more would pass it by 4
    // and stops at INT32_MIN.
    Wallet().DecDiamonds(INT32_MAX);
    Wallet().DecDiamonds(5);
    EXPECT_EQ(Wallet().Diamonds(), INT32_MIN);
    EXPECT_EQ(Stored().GetInt("_diamonds", 0), INT32_MIN);
}

TEST_F(EconomyTest, KeyAAddsAHundredCoinsPerPressNotPerFrameHeld) {
    Load();
    auto& input = w->GetInput();
    input.PressKey(platform::KeyCode::A);
    // Two frames per press let the key count as released before the next one, so the two presses
    // give 2 x 100.
    w.Step();
    w.Step();
    input.PressKey(platform::KeyCode::A);
    w.Step();
    w.Step();
    EXPECT_EQ(Wallet().Coins(), 200);

    input.SetKey(platform::KeyCode::A, true);
    // Ten frames with the key down add 100 once, taking 200 to 300.
    w.Step(10);
    input.SetKey(platform::KeyCode::A, false);
    w.Step();
    EXPECT_EQ(Wallet().Coins(), 300);
    EXPECT_EQ(Shown("Coins"), "300");
}

TEST_F(EconomyTest, NextScenesWalletReloadsTheBalancesAndKeptCountersFollowIt) {
    Load();
    Wallet().AddCoins(42);
    Wallet().AddDiamonds(3);
    // Connected after the additions, so the 42 and 3 they see come from the new wallet's start.
    Recorder moneyInit(Economy::MoneyInit), diamondsInit(Economy::DiamondsInit);

    Load(kWalletOnlyScene);  // the kept counters stay, the wallet is a new one

    EXPECT_EQ(Wallet().Coins(), 42);
    EXPECT_EQ(Wallet().Diamonds(), 3);
    EXPECT_EQ(moneyInit.values, std::vector<int>{42});
    EXPECT_EQ(diamondsInit.values, std::vector<int>{3});
    EXPECT_EQ(Shown("Coins"), "42");
    // The kept label heard the old wallet first; it shows 43 because the new wallet raises the
    // same static event.
    Wallet().AddCoins(1);
    EXPECT_EQ(Shown("Coins"), "43");
}

TEST_F(EconomyTest, BalancesSurviveARestart) {
    // Declared outside the inner block so that the folder outlives both worlds. The first world is
    // destroyed before the second opens the same folder, as in a real restart, so the balances can
    // pass between them through the disk alone.
    TempDir data;
    {
        TestWorld first{{.dataDir = data.Path()}};
        first.LoadJson(kWalletOnlyScene);
        first.Step();
        first.Find("Hero").GetComponent<Economy>()->AddCoins(12);
        first.Find("Hero").GetComponent<Economy>()->AddDiamonds(4);
        first.Step();
    }
    TestWorld second{{.dataDir = data.Path()}};
    second.LoadJson(kWalletOnlyScene);
    second.Step();
    EXPECT_EQ(second.Find("Hero").GetComponent<Economy>()->Coins(), 12);
    EXPECT_EQ(second.Find("Hero").GetComponent<Economy>()->Diamonds(), 4);
}

TEST_F(EconomyTest, ADestroyedCounterLeavesBothEvents) {
    Load();
    // Compared as differences, since the events are static and may have other listeners. The step
    // after Destroy gives the removal a frame to complete.
    const size_t money = Economy::MoneyUpdate.Count(), init = Economy::MoneyInit.Count();
    w->Destroy(w.Find("Counters/Coins"));
    w.Step();
    EXPECT_EQ(Economy::MoneyUpdate.Count(), money - 1);
    EXPECT_EQ(Economy::MoneyInit.Count(), init - 1);
    Wallet().AddCoins(5);  // nothing left to reach the gone label
    EXPECT_EQ(Shown("Diamonds"), "0");
}

TEST_F(EconomyTest, ACounterCreatedAfterTheWalletsFirstFrameWaitsForTheNextChange) {
    Stored().SetInt("_coins", 9);
    Load(kWalletOnlyScene);
    auto& label = w->CreateObject("Late");
    label.AddComponent<platform::Text>();
    // The wallet raised its Init event with 9 during Load, when this counter did not exist. The
    // label therefore stays empty until the next change brings 10.
    label.AddComponent<ui::CoinsCounter>();
    EXPECT_EQ(label.GetComponent<platform::Text>()->GetText(), "");
    Wallet().AddCoins(1);
    EXPECT_EQ(label.GetComponent<platform::Text>()->GetText(), "10");
}

}  // namespace
}  // namespace lootvale::core::player

#pragma once
// The wallet: coin and diamond balances on the player's object. Every change is stored at once
// ("_coins", "_diamonds") and announced through class-wide events that outlive every scene, so a
// counter kept across loads follows whichever Economy is current. Event arguments are always the
// new balance, never the change.

#include "platform/Component.h"
#include "platform/Event.h"

namespace lootvale::game {
void RegisterEconomyTypes();
}

namespace lootvale::core::player {

class Economy : public platform::Component {
public:
    static constexpr const char* kCoinsKey = "_coins";
    static constexpr const char* kDiamondsKey = "_diamonds";
    // Development key: adds this many coins in the frame it goes down.
    static constexpr int kDebugCoins = 100;

    // Raised at an Economy's first frame with the balances it loaded.
    static inline platform::Event<int> MoneyInit;
    static inline platform::Event<int> DiamondsInit;
    // Raised by every change, after the field and before the store.
    static inline platform::Event<int> MoneyUpdate;
    static inline platform::Event<int> DiamondsUpdate;

    int Coins() const { return _coins; }
    int Diamonds() const { return _diamonds; }

    void AddCoins(int amount);
    void AddDiamonds(int amount);
    // No balance check: the balance may go negative.
    void DecCoins(int amount);
    void DecDiamonds(int amount);
    // False (and nothing changes) when the balance is below the amount; an equal balance pays.
    bool TrySpentMoney(int amount);
    bool TrySpentDiamonds(int amount);

    // Loads both balances and raises the two init events.
    void OnFirstFrame() override;
    void OnUpdate() override;

private:
    friend void lootvale::game::RegisterEconomyTypes();

    int _coins = 0;
    int _diamonds = 0;
};

}  // namespace lootvale::core::player

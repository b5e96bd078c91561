/*
 * Holds both balances, loads them from the settings in the first frame, and sends each change
 * through the same steps: clamp the new value, announce it, store it. The TrySpent methods put a
 * balance check in front of the Dec methods.
 */
#include "economy/Economy.h"

#include <algorithm>
#include <cstdint>

#include "platform/Input.h"
#include "platform/Settings.h"
#include "platform/World.h"

namespace lootvale::core::player {

namespace {
// Balances saturate instead of wrapping: an overflowing add must not turn a fortune into a debt.
int Saturated(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }
}  // namespace

void Economy::OnFirstFrame() {
    auto& settings = GetWorld().GetSettings();
    _coins = settings.GetInt(kCoinsKey, 0);
    _diamonds = settings.GetInt(kDiamondsKey, 0);
    // Both fields are loaded before either event, so a MoneyInit listener that asks for Diamonds
    // already gets the stored value.
    MoneyInit.Invoke(_coins);
    DiamondsInit.Invoke(_diamonds);
}

void Economy::OnUpdate() {
    if (GetWorld().GetInput().GetKeyDown(platform::KeyCode::A)) AddCoins(kDebugCoins);
}

void Economy::AddCoins(int amount) {
    // The sum is formed in 64 bits before clamping: 2147483600 plus 100 gives 2147483647.
    _coins = Saturated(static_cast<int64_t>(_coins) + amount);
    MoneyUpdate.Invoke(_coins);
    GetWorld().GetSettings().SetInt(kCoinsKey, _coins);
}

void Economy::AddDiamonds(int amount) {
    _diamonds = Saturated(static_cast<int64_t>(_diamonds) + amount);
    DiamondsUpdate.Invoke(_diamonds);
    GetWorld().GetSettings().SetInt(kDiamondsKey, _diamonds);
}

void Economy::DecCoins(int amount) {
    // Subtracts directly because negating the smallest int for AddCoins would overflow.
    _coins = Saturated(static_cast<int64_t>(_coins) - amount);
    MoneyUpdate.Invoke(_coins);
    GetWorld().GetSettings().SetInt(kCoinsKey, _coins);
}

void Economy::DecDiamonds(int amount) {
    _diamonds = Saturated(static_cast<int64_t>(_diamonds) - amount);
    DiamondsUpdate.Invoke(_diamonds);
    GetWorld().GetSettings().SetInt(kDiamondsKey, _diamonds);
}

bool Economy::TrySpentMoney(int amount) {
    // A balance of 50 pays 50 and leaves 0; with 49 nothing is deducted, announced or stored.
    if (_coins < amount) return false;
    DecCoins(amount);
    return true;
}

bool Economy::TrySpentDiamonds(int amount) {
    if (_diamonds < amount) return false;
    DecDiamonds(amount);
    return true;
}

}  // namespace lootvale::core::player

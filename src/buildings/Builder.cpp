#include "buildings/Builder.h"

#include <cctype>

#include "characters/Player.h"
#include "economy/Economy.h"
#include "platform/Animator.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/ParticleEffect.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "platform/World.h"

namespace lootvale::core::buildings {
namespace {

// Titles are ASCII names; other bytes (UTF-8 sequences) are kept as they are.
std::string UpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

void SetShown(platform::SceneObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

void Builder::OnCreate() {
    // Every builder shares the one settings store, so an empty key would make two unnamed places
    // stand or fall together.
    if (_name.empty()) platform::Log::Error("Builder " + Object().Path() + ": _name is empty");
    Initialize();
}

void Builder::Initialize() {
    const int stored = GetWorld().GetSettings().GetInt(_name, 0);
    _isBuilded = stored == kBuiltValue;
    if (_isBuilded)
        SetBuilding();
    else
        SetPlaceForBuilding();
}

void Builder::OnUpdate() {
    if (_openKey != 0 && GetWorld().GetInput().GetKeyDown(_openKey)) CheatBuild();
}

void Builder::Build() {
    player::Player* payer = _player.Get();
    player::Economy* wallet = payer ? payer->Economy().Get() : nullptr;
    if (!wallet) {
        platform::Log::Error("Builder " + Object().Path() + ": _player has no wallet");
        return;
    }
    if (wallet->Coins() < _cost) return;
    wallet->DecCoins(_cost);

    SetShown(_place.Get(), false);
    if (auto* fx = _buildFX.Get()) fx->Play();
    if (auto* building = _building.Get()) {
        // Shown first: an animator starts from its defaults when enabled, which would drop a
        // trigger set while it was hidden.
        building->Object().SetActive(true);
        building->SetTrigger(kUpscaleTrigger);
    }
    _isBuilded = true;
    StoreBuilt();
}

void Builder::SetBuilding() {
    if (auto* building = _building.Get()) building->Object().SetActive(true);
    SetShown(_place.Get(), false);
}

void Builder::SetPlaceForBuilding() {
    if (auto* building = _building.Get()) building->Object().SetActive(false);
    SetShown(_place.Get(), true);
    if (auto* t = _costText.Get()) t->SetText(std::to_string(_cost));
    if (auto* t = _titleText.Get()) t->SetText(UpperCase(_name));
}

void Builder::CheatBuild() {
    SetBuilding();
    _isBuilded = true;
    StoreBuilt();
}

void Builder::StoreBuilt() { GetWorld().GetSettings().SetInt(_name, kBuiltValue); }

}  // namespace lootvale::core::buildings

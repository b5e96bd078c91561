#pragma once
// One building place and the building it becomes. Whether the building stands is stored under
// `_name` (1 = built), so it stays built across scene loads and restarts. Paying `_cost` coins
// constructs it: the place goes, the effect plays, the building appears and grows ("Upscale").
// `_openKey` is a development key that constructs it for free, without effect or animation.

#include <string>

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterBuildingTypes();
}
namespace lootvale::platform {
class Animator;
class ParticleEffect;
class SceneObject;
class Text;
}  // namespace lootvale::platform
namespace lootvale::core::player {
class Player;
}

namespace lootvale::core::buildings {

class Builder : public platform::Component {
public:
    // The stored value that means built; any other value means not built.
    static constexpr int kBuiltValue = 1;
    // The grow trigger set on the building when it is constructed.
    static constexpr const char* kUpscaleTrigger = "Upscale";

    bool IsBuilded() const { return _isBuilded; }

    // Reads the stored flag and shows either the building or the place.
    void Initialize();
    // Pays `_cost` and constructs; quietly nothing when the wallet holds less. Does not look at
    // IsBuilded: on a standing building it pays again and replays the construction.
    void Build();
    // Shows the building's object and hides the place.
    void SetBuilding();
    // Hides the building's object, shows the place with the price and the upper-case title.
    void SetPlaceForBuilding();
    // Constructs without paying, without effect and without the grow trigger.
    void CheatBuild();

    const std::string& Name() const { return _name; }
    int Cost() const { return _cost; }

    void OnCreate() override;
    // Watches the development key.
    void OnUpdate() override;

private:
    friend void lootvale::game::RegisterBuildingTypes();

    void StoreBuilt();

    std::string _name;
    int _cost = 0;
    platform::Ref<platform::Animator> _building;
    platform::Ref<platform::SceneObject> _place;
    platform::Ref<platform::ParticleEffect> _buildFX;
    platform::Ref<platform::Text> _costText;
    platform::Ref<platform::Text> _titleText;
    platform::Ref<player::Player> _player;
    int _openKey = 0;  // a key code; 0 is no key
    bool _isBuilded = false;
};

}  // namespace lootvale::core::buildings

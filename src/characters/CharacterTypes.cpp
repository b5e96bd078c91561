/*
 * Registers the character components by name, with the fields and methods that can be reached from
 * outside the code. References that a component finds for itself at creation, such as the
 * MovementsManager's body and view, are not listed. Character is registered before Player, which
 * names it as its base.
 */
#include "characters/AimManager.h"
#include "characters/AnimationManager.h"
#include "characters/Character.h"
#include "characters/InputManager.h"
#include "characters/MovementsManager.h"
#include "characters/Player.h"
#include "characters/VFXAttacher.h"
#include "characters/Vitality.h"
#include "game/GameModule.h"
#include "platform/CharacterBody.h"
#include "platform/Content.h"
#include "platform/ParticleEffect.h"
#include "platform/Reflection.h"

namespace lootvale::game {

// Classes with private fields listed here declare this function a friend under lootvale::game, so
// its name and namespace must match those declarations.
void RegisterCharacterTypes() {
    using namespace core;
    using character::AnimationManager;
    using character::Character;
    using character::MovementsManager;
    using character::VFXAttacher;
    using character::Vitality;
    using platform::TypeRegistry;

    TypeRegistry::Component<Vitality>("Vitality")
        .Field("_maximumHealth", &Vitality::_maximumHealth)
        .Field("_initializeHealth", &Vitality::_initializeHealth)
        .Field("_levelHealth", &Vitality::_levelHealth)
        .Field("_levelPower", &Vitality::_levelPower)
        .Field("_maxLevelPower", &Vitality::_maxLevelPower)
        .Field("_hitPower", &Vitality::_hitPower)
        .Field("_isPlayer", &Vitality::_isPlayer)
        // Not an editor value (creation replaces it); listed so tests and automation can read it.
        .Field("_health", &Vitality::_health);

    // Only the tuning values are listed; whether the actor may move is runtime state, changed
    // through SetMovingAble.
    TypeRegistry::Component<MovementsManager>("MovementsManager")
        .Field("_speed", &MovementsManager::_speed)
        .Field("_rotationSpeed", &MovementsManager::_rotationSpeed)
        .Field("_gravity", &MovementsManager::_gravity);

    // No fields: OnCreate looks up the Animator among the children.
    TypeRegistry::Component<AnimationManager>("AnimationManager");
    // _transform is left out because OnCreate fills it from the first child; _aimPoint has no such
    // lookup, and without it OnUpdate does nothing.
    TypeRegistry::Component<AimManager>("AimManager")
        .Field("_currentTarget", &AimManager::_currentTarget)
        .Field("_aimPoint", &AimManager::_aimPoint);
    TypeRegistry::Component<VFXAttacher>("VFXAttacher")
        .Field("_leftDustFx", &VFXAttacher::_leftDustFx)
        .Field("_rightDustFx", &VFXAttacher::_rightDustFx)
        .Method("PlayLeft", &VFXAttacher::PlayLeft)
        .Method("PlayRight", &VFXAttacher::PlayRight);

    // Character is abstract, so this entry serves as the base for concrete actors; _damageFx is
    // registered here once for them.
    TypeRegistry::Component<Character>("Character").Field("_damageFx", &Character::_damageFx);
    TypeRegistry::Component<player::Player, Character>("Player")
        .Method("EnableView", &player::Player::EnableView)
        .Method("DisableView", &player::Player::DisableView);
    // No fields: the Player is fetched at creation and the joystick is searched for in the world.
    TypeRegistry::Component<player::InputManager>("InputManager");
}

}  // namespace lootvale::game

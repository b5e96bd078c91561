/*
 * Registers the building components with the TypeRegistry under text names, together with the
 * members that can be reached by name. Building comes first because the kinds name it as their
 * base; Builder and BuildFakeButton are registered without one.
 */
#include "buildings/BuildFakeButton.h"
#include "buildings/Builder.h"
#include "buildings/Building.h"
#include "buildings/Cave.h"
#include "buildings/Craft.h"
#include "buildings/Home.h"
#include "buildings/Shop.h"
#include "buildings/Training.h"
#include "characters/Player.h"
#include "game/GameModule.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Content.h"
#include "platform/ParticleEffect.h"
#include "platform/Reflection.h"
#include "platform/Text.h"
#include "platform/VirtualCamera.h"

namespace lootvale::game {

// The classes that list private members befriend this function by its full name, so renaming it or
// moving it to another namespace breaks access to those members.
void RegisterBuildingTypes() {
    using namespace core::buildings;
    using platform::TypeRegistry;

    // The kinds register against the base, so it comes first.
    TypeRegistry::Component<Building>("Building")
        .Field("typePopup", &Building::typePopup)
        .Field("_collider", &Building::_collider)
        .Method("EnableInteractArea", &Building::EnableInteractArea);
    // No fields of its own: the screen it opens comes from typePopup, which is registered on
    // Building.
    TypeRegistry::Component<Home, Building>("Home");
    TypeRegistry::Component<Shop, Building>("Shop");
    TypeRegistry::Component<Training, Building>("Training");
    TypeRegistry::Component<Cave, Building>("Cave");
    // Craft::Interact passes the text "DisablePlayer" to Invoke, so the name registered here and
    // that string must change together.
    TypeRegistry::Component<Craft, Building>("Craft")
        .Field("_vcamera", &Craft::_vcamera)
        .Field("_weaponViewContainers", &Craft::_weaponViewContainers)
        .Method("DisablePlayer", &Craft::DisablePlayer);

    TypeRegistry::Component<Builder>("Builder")
        .Field("_name", &Builder::_name)
        .Field("_cost", &Builder::_cost)
        .Field("_building", &Builder::_building)
        .Field("_place", &Builder::_place)
        .Field("_buildFX", &Builder::_buildFX)
        .Field("_costText", &Builder::_costText)
        .Field("_titleText", &Builder::_titleText)
        .Field("_player", &Builder::_player)
        .Field("_openKey", &Builder::_openKey);
    TypeRegistry::Component<BuildFakeButton>("BuildFakeButton").Field("_builder", &BuildFakeButton::_builder);
}

}  // namespace lootvale::game

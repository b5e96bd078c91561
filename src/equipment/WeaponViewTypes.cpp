/*
 * Registers the weapon view records and the two components that go with them. The private members
 * can be named here because the classes declare RegisterWeaponViewTypes a friend.
 */
#include "equipment/ItemViewContainer.h"
#include "equipment/PlayersWeaponManager.h"
#include "equipment/TestWeaponHandler.h"
#include "economy/Inventory.h"
#include "game/GameModule.h"
#include "platform/Reflection.h"

namespace lootvale::game {

void RegisterWeaponViewTypes() {
    using namespace core::weapons;
    using platform::Ref;
    using platform::SceneObject;
    using platform::TypeRegistry;

    // The codecs in ItemViewContainer.h go through the fields listed here, so a new member must be
    // added to both records to be read and written.
    TypeRegistry::Record<ItemViewContainer>("ItemViewContainer")
        .Field("_view", &ItemViewContainer::_view)
        .Field("_itemId", &ItemViewContainer::_itemId);
    // The fields live in the base; a pointer to a base member converts to one of the derived type.
    TypeRegistry::Record<WeaponViewContainer>("WeaponViewContainer")
        .Field<Ref<SceneObject>>("_view", &WeaponViewContainer::_view)
        .Field<int32_t>("_itemId", &WeaponViewContainer::_itemId);

    TypeRegistry::Component<PlayersWeaponManager, WeaponManager>("PlayersWeaponManager")
        .Field("_weaponTemplates", &PlayersWeaponManager::_weaponTemplates)
        .Field("_weaponViewContainers", &PlayersWeaponManager::_weaponViewContainers)
        .Field("_inventory", &PlayersWeaponManager::_inventory);
    // Registered without fields, since OnCreate looks up its only member.
    TypeRegistry::Component<TestWeaponHandler>("TestWeaponHandler");
}

}  // namespace lootvale::game

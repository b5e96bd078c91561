/*
 * Describes the combat components, the weapon asset and the attack enum to the type registry,
 * pairing a text name with each listed member. Base types are registered ahead of the types
 * derived from them, and a derived entry names its base and lists only what it adds. Private
 * members can be listed where the class declares this function a friend, as Attacker does.
 */
#include "characters/AimManager.h"
#include "combat/AttackLauncher.h"
#include "combat/AttackTypes.h"
#include "combat/Attacker.h"
#include "combat/EnemyProjectile.h"
#include "combat/EnemyWeaponManager.h"
#include "combat/ObjectsHandler.h"
#include "combat/PlayerProjectile.h"
#include "combat/PoolsProvider.h"
#include "combat/Projectile.h"
#include "combat/Weapon.h"
#include "combat/WeaponManager.h"
#include "combat/WeaponTemplate.h"
#include "game/GameModule.h"
#include "items/ItemData.h"
#include "platform/Collider.h"
#include "platform/Content.h"
#include "platform/Curve.h"
#include "platform/Reflection.h"

namespace lootvale::game {

void RegisterCombatTypes() {
    using namespace core;
    using platform::TypeRegistry;
    using character::attacks::AttackLauncher;
    using character::attacks::Attacker;
    using character::attacks::AttackTypes;
    using items::projectiles::EnemyProjectile;
    using items::projectiles::PlayerProjectile;
    using items::projectiles::Projectile;
    using object_handler::ObjectsHandler;

    // Weapon templates are item data: their base must be registered first, and the item group
    // registers after this one.
    RegisterItemDataTypes();

    // The numbers repeat the enumerator values in AttackTypes, so a change there must be made here
    // too.
    TypeRegistry::Enum<AttackTypes>("AttackTypes", {{"Melee", 0}, {"LongRange", 1}});

    // On an Attacker, SetAttackType overwrites _handleArea and _handleRadius, so values set
    // through these fields last only until a weapon is loaded.
    TypeRegistry::Component<ObjectsHandler>("ObjectsHandler")
        .Field("_handleArea", &ObjectsHandler::_handleArea)
        .Field("_handleRadius", &ObjectsHandler::_handleRadius)
        .Field("_objectsMask", &ObjectsHandler::_objectsMask)
        .Field("_listenFrequency", &ObjectsHandler::_listenFrequency)
        .Field("_isListen", &ObjectsHandler::_isListen)
        .Field("_isDebug", &ObjectsHandler::_isDebug)
        .Field("_debugColor", &ObjectsHandler::_debugColor);

    // Animation events find the release frame by this text, so it must match the event name used
    // in the attack clips.
    TypeRegistry::Component<AttackLauncher>("AttackLauncher").Method("Launch", &AttackLauncher::Launch);

    // Damage, cooldown, animation id and projectile are left out because SetAttackData copies them
    // from the weapon template.
    TypeRegistry::Component<Attacker, ObjectsHandler>("Attacker")
        .Field("attackLauncher", &Attacker::attackLauncher)
        .Field("_gunpoint", &Attacker::_gunpoint)
        .Field("_longRangeArea", &Attacker::_longRangeArea)
        .Field("_meleeArea", &Attacker::_meleeArea)
        .Field("_aimManager", &Attacker::_aimManager)
        .Field("_rotateToTarget", &Attacker::_rotateToTarget);

    // ObjectPool asks the registry for its element type's name, so the long-range attack's pool
    // container is called PooledProjectileContainer.
    TypeRegistry::Component<Projectile>("Projectile")
        .Field("_pickupCurve", &Projectile::_pickupCurve)
        .Field("_flyTime", &Projectile::_flyTime);
    TypeRegistry::Component<PlayerProjectile, Projectile>("PlayerProjectile");
    TypeRegistry::Component<EnemyProjectile, Projectile>("EnemyProjectile");
    TypeRegistry::Component<pooling::PoolsProvider>("PoolsProvider");

    // Apart from _type, these are the values that Attacker::SetAttackData copies when a weapon is
    // loaded.
    TypeRegistry::Asset<weapons::WeaponTemplate, items::ItemData>("WeaponTemplate")
        .Field("_attackAnimationId", &weapons::WeaponTemplate::_attackAnimationId)
        .Field("_type", &weapons::WeaponTemplate::_type)
        .Field("_projectile", &weapons::WeaponTemplate::_projectile)
        .Field("_damage", &weapons::WeaponTemplate::_damage)
        .Field("_attackCooldown", &weapons::WeaponTemplate::_attackCooldown);

    TypeRegistry::Component<weapons::WeaponManager>("WeaponManager")
        .Field("CurrentWeaponTemplate", &weapons::WeaponManager::CurrentWeaponTemplate);
    // Adds no fields of its own; the weapon template field belongs to the WeaponManager entry
    // named as its base.
    TypeRegistry::Component<weapons::EnemyWeaponManager, weapons::WeaponManager>("EnemyWeaponManager");
    TypeRegistry::Component<weapons::Weapon>("Weapon").Field("Trail", &weapons::Weapon::Trail);
}

}  // namespace lootvale::game

#pragma once
// Content and scene pieces shared by the economy, bag, equipment and loot tests: item assets
// under "Items/Base/", weapon templates, a dropped-item template, and a hero carrying every
// companion the player needs (wallet, bag, weapon holder with hand models, item collector).

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "characters/HeroScene.h"
#include "economy/DataManager.h"
#include "platform/FileWriter.h"
#include "platform/Files.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace lootvale::testing {

struct ItemAsset {
    std::string name;
    int id;
    int weaponId;
    std::string type;  // ItemTypes name
};

// Weapons 501..503 (id == weaponId), an orb, a coin, a diamond and a heart.
inline std::vector<ItemAsset> DefaultItems() {
    return {{"Sword", 501, 501, "BaseItem"}, {"Bow", 502, 502, "BaseItem"}, {"Axe", 503, 503, "BaseItem"},
            {"FireOrb", 601, 601, "Orb"},    {"Coin", 1, 1, "Coin"},        {"Diamond", 2, 2, "Diamond"},
            {"Heart", 3, 3, "Heart"}};
}

class LootContent {
public:
    explicit LootContent(const std::vector<ItemAsset>& items = DefaultItems(), std::vector<int> weaponIds = {0, 1, 501, 502, 503}) {
        _dir.Write("content/Resources/Anim/Hero.json", kHeroController);
        _dir.Write("content/layers.json", R"({"layers": ["Default", "Item", "Target"]})");
        _dir.Write("content/build.json", R"({"scenes": ["Village", "Dungeon"]})");
        _dir.Write("content/Resources/Looks/Plain.json", R"({"template": {"name": "Look"}})");
        for (const ItemAsset& a : items)
            _dir.Write("content/Resources/Items/Base/" + a.name + ".json",
                       R"({"asset": "BaseItemData", "id": )" + std::to_string(a.id) + R"(, "weaponId": )" +
                           std::to_string(a.weaponId) + R"(, "type": ")" + a.type + R"(", "view": "Looks/Plain"})");
        for (int id : weaponIds)
            _dir.Write("content/Resources/Weapons/W" + std::to_string(id) + ".json",
                       R"({"asset": "WeaponTemplate", "id": )" + std::to_string(id) +
                           R"(, "_type": "Melee", "_damage": 1, "_attackCooldown": 0.5})");
        DroppedItem();
    }

    // The dropped item's template: a trigger sphere on layer Item and a BaseItem with linear
    // flights (drop 0.5 s; pick-up curve from 0.2 to 1 over 0.5 s unless given).
    void DroppedItem(const std::string& pickupCurve = "[[0, 0.2], [1, 1]]", float pickUpTime = 0.5f) const {
        _dir.Write("content/Resources/Drops/Item.json", R"({"template": {"name": "Dropped", "layer": "Item",
            "components": [{"type": "SphereCollider", "_isTrigger": true, "_radius": 0.25},
                           {"type": "BaseItem", "_dropCurve": [[0, 0], [1, 1]], "_verticalCurve": [[0, 0], [0.5, 1], [1, 0]],
                            "_heigh": 1, "_dropTime": 0.5, "_pickupCurve": )" + pickupCurve + R"(, "_pickUpTime": )" +
                                                                     std::to_string(pickUpTime) + "}]}}");
    }
    void Scene(const std::string& name, const std::string& text) const {
        _dir.Write("content/scenes/" + name + ".json", text);
    }

    std::filesystem::path Root() const { return _dir.Path() / "content"; }

private:
    TempDir _dir;
};

struct HeroOptions {
    std::string name = "Hero";
    std::string inventory;         // extra fields of the Inventory, e.g. R"(, "_maxCapacity": 3)"
    int startingWeapon = 501;
    std::vector<int> templates = {0, 1, 501, 502, 503};
    // Hand models: weapon id per model (named "M<index>", each with a Weapon and an inactive trail).
    std::vector<int> models = {501, 502, 503};
    float pickupRadius = 1.0f;
};

inline std::string HeroSpec(const HeroOptions& o = {}) {
    std::string templates, views, models;
    for (int id : o.templates) templates += (templates.empty() ? "\"" : ", \"") + ("Weapons/W" + std::to_string(id)) + "\"";
    for (size_t i = 0; i < o.models.size(); ++i) {
        const std::string m = "M" + std::to_string(i);
        views += std::string(i ? ", " : "") + R"({"_view": "Model/Hand/)" + m + R"(", "_itemId": )" +
                 std::to_string(o.models[i]) + "}";
        models += std::string(i ? ", " : "") + R"({"name": ")" + m +
                  R"(", "active": false, "components": [{"type": "Weapon", "Trail": "Trail"}], "children": [{"name": "Trail", "active": false}]})";
    }
    return R"({"name": ")" + o.name + R"(", "components": [
        {"type": "CharacterBody"},
        {"type": "MovementsManager"},
        {"type": "AnimationManager"},
        {"type": "Vitality", "_isPlayer": true},
        {"type": "Attacker", "attackLauncher": "Model:AttackLauncher", "_objectsMask": ["Target"], "_isListen": true,
         "_listenFrequency": 0.1},
        {"type": "Player"},
        {"type": "Economy"},
        {"type": "Inventory")" + o.inventory + R"(},
        {"type": "PlayersWeaponManager", "CurrentWeaponTemplate": "Weapons/W)" + std::to_string(o.startingWeapon) +
           R"(", "_weaponTemplates": [)" + templates + R"(], "_weaponViewContainers": [)" + views + R"(]},
        {"type": "ItemsCollector", "_handleRadius": )" + std::to_string(o.pickupRadius) +
           R"(, "_objectsMask": ["Item"], "_isListen": true}],
      "children": [{"name": "Model", "components": [{"type": "Animator", "_controller": "Anim/Hero"}, {"type": "AttackLauncher"}],
                    "children": [{"name": "Hand", "children": [)" + models + "]}]}]}";
}

// The scene's parent of dropped items.
inline std::string DroppedItemsParentSpec() {
    return R"({"name": "Dropped", "components": [{"type": "DroppedItemsParent"}]})";
}

// A loot dropper of `type` whose one row drops between `min` and `max` (exclusive) + 1 of `items`.
inline std::string DropperSpec(const std::string& name, const std::string& type, const std::vector<std::string>& items,
                               int min = 0, int max = 0, const std::string& placement = "", float radius = 0,
                               const std::string& extra = "") {
    std::string list;
    for (auto& i : items) list += (list.empty() ? "\"" : ", \"") + ("Items/Base/" + i) + "\"";
    return R"({"name": ")" + name + "\"" + placement + R"(, "components": [{"type": ")" + type +
           R"(", "dropDatas": [{"_items": [)" + list + R"(], "_minItemsAmount": )" + std::to_string(min) +
           R"(, "_maxItemsAmount": )" + std::to_string(max) + R"(}], "_spawnRadius": )" + std::to_string(radius) +
           R"(, "_baseItem": "Drops/Item")" + extra + "}]}";
}

inline std::filesystem::path BagFile(platform::World& w) {
    return w.GetFiles().PersistentDataPath() + core::player::DataManager::_filename;
}

// The bag file on disk, once the files' writer has written every save handed to it.
inline std::optional<std::string> BagText(platform::World& w) {
    w.GetFiles().Writer().Flush();
    std::string error;
    if (!w.GetFiles().Exists(BagFile(w))) return std::nullopt;
    return w.GetFiles().ReadAllText(BagFile(w), error);
}

inline void WriteBag(platform::World& w, const std::string& text) { ASSERT_TRUE(w.GetFiles().WriteAllText(BagFile(w), text)); }

// The bag file's triples as (x, y, z); empty when the file is missing or unreadable.
inline std::vector<std::array<int, 3>> BagTriples(platform::World& w) {
    std::vector<std::array<int, 3>> out;
    auto text = BagText(w);
    if (!text) return out;
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object() || !json.contains("Inventory")) return out;
    for (auto& t : json["Inventory"]) out.push_back({t["x"].get<int>(), t["y"].get<int>(), t["z"].get<int>()});
    return out;
}

// Files beside the bag file that keep a damaged one.
inline std::vector<std::filesystem::path> KeptDamagedFiles(platform::World& w) {
    std::vector<std::filesystem::path> out;
    const std::string prefix = BagFile(w).filename().string() + ".corrupt-";
    for (auto& e : std::filesystem::directory_iterator(BagFile(w).parent_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
}

}  // namespace lootvale::testing

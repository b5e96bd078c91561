/*
 * Writes a small content folder to disk and builds scene JSON as strings, so that a test can load
 * a hero and screens without asset files of its own. ScreenContent supplies the folder for a
 * TestWorld; the Spec functions each return one object, and ScreensUi wraps the screens into the
 * UI object that goes into the scene next to ScreenHero. Stored levels have to be set before that
 * scene is loaded. Afterwards Open and Close drive the UiManager, and the lookup helpers read the
 * hero and the widgets by scene path. The names inside the JSON double as those paths, so renaming
 * an object means changing every reference to it.
 */
#pragma once
// Content and scene pieces shared by the shop, training, home and craft screen tests: item
// assets with sprites, elements and recipes; the kept UI with those screens; helpers that open a
// screen for the hero and read its widgets.

#include <algorithm>
#include <string>
#include <vector>

#include "characters/HeroScene.h"
#include "characters/Player.h"
#include "economy/Economy.h"
#include "economy/Inventory.h"
#include "items/LootTestKit.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "support/TestWorld.h"
#include "ui/UiManager.h"

namespace lootvale::testing {

// The defaults let a plain weapon be written as three values. Bag entries are compared by
// weaponId, which equals id throughout ScreenItems.
struct ItemSpec {
    std::string name;
    int id;
    int weaponId;
    std::string type = "BaseItem";
    std::string effect = "None";
    std::vector<int> recipe;  // empty: the asset keeps its two zeros
    std::string orbSprite;
};

// Sprites follow the name: miniSprite "mini_<name>", standartSprite "big_<name>".
// Two fire orbs, so list order decides which icon a fire item shows.
inline std::vector<ItemSpec> ScreenItems() {
    // The orbs pass {} for the recipe just to reach orbSprite, the field after it. Axe is the one
    // item here that has an element without being an orb.
    return {{"Sword", 501, 501},
            {"Bow", 502, 502},
            {"Axe", 503, 503, "BaseItem", "Fire"},
            {"FireOrb", 601, 601, "Orb", "Fire", {}, "orb_fire"},
            {"FireOrbBright", 602, 602, "Orb", "Fire", {}, "orb_fire_bright"},
            {"PoisonOrb", 603, 603, "Orb", "Poison", {}, "orb_poison"},
            {"Coin", 1, 1, "Coin"}};
}

// Owns the temporary folder, so it has to be constructed before the TestWorld that is given
// Root(), and kept for as long as that world reads content.
class ScreenContent {
public:
    // By default 504 gets a weapon file but no item, so it can be held by the hero without having
    // any item data.
    explicit ScreenContent(const std::vector<ItemSpec>& items = ScreenItems(),
                           const std::vector<int>& weaponIds = {501, 502, 503, 504}) {
        _dir.Write("content/Resources/Anim/Hero.json", kHeroController);
        _dir.Write("content/layers.json", R"({"layers": ["Default", "Item", "Target"]})");
        _dir.Write("content/build.json", R"({"scenes": ["Village"]})");
        _dir.Write("content/Resources/Looks/Plain.json", R"({"template": {"name": "Look"}})");
        for (const ItemSpec& a : items) {
            // An empty recipe leaves the key out altogether, which is what keeps the asset's own
            // default. For {601, 501} the loop builds "601, 501" and the result is `, "recipe":
            // [601, 501]`, with a leading comma because it follows the "view" field.
            std::string recipe;
            if (!a.recipe.empty()) {
                for (int r : a.recipe) recipe += (recipe.empty() ? "" : ", ") + std::to_string(r);
                recipe = R"(, "recipe": [)" + recipe + "]";
            }
            // Names and sprites are inserted without escaping, so they must not contain quotes or
            // backslashes. orbSprite is written for every item and is an empty string for those
            // that have none.
            _dir.Write("content/Resources/Items/Base/" + a.name + ".json",
                       R"({"asset": "BaseItemData", "id": )" + std::to_string(a.id) + R"(, "weaponId": )" +
                           std::to_string(a.weaponId) + R"(, "type": ")" + a.type + R"(", "weaponEffect": ")" +
                           a.effect + R"(", "miniSprite": "mini_)" + a.name + R"(", "standartSprite": "big_)" + a.name +
                           R"(", "orbSprite": ")" + a.orbSprite + R"(", "view": "Looks/Plain")" + recipe + "}");
        }
        // The weapons differ only in id; type, damage and cooldown are the same for all.
        for (int id : weaponIds)
            _dir.Write("content/Resources/Weapons/W" + std::to_string(id) + ".json",
                       R"({"asset": "WeaponTemplate", "id": )" + std::to_string(id) +
                           R"(, "_type": "Melee", "_damage": 1, "_attackCooldown": 0.5})");
    }
    // The content folder is one level below the temporary one, which leaves room beside it for
    // files that are not content.
    std::filesystem::path Root() const { return _dir.Path() / "content"; }

private:
    TempDir _dir;
};

// The hero, holding every weapon of ScreenContent (and a hand model for each).
inline std::string ScreenHero() {
    // The ids are fixed here and do not follow a ScreenContent built with other weaponIds; change
    // both together.
    return HeroSpec({.templates = {501, 502, 503, 504}, .models = {501, 502, 503, 504}});
}

// The name is also the last part of the path by which tests find and click the button.
inline std::string ButtonSpec(const std::string& name) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "Image"}, {"type": "Button"}]})";
}

// Icons that start out hidden are built with enabled = false, which Shown reports as "-".
inline std::string ImageSpec(const std::string& name, const std::string& sprite = "", bool enabled = true) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "Image", "_sprite": ")" + sprite +
           R"(", "enabled": )" + (enabled ? "true" : "false") + "}]}";
}

// The text goes into the JSON as it stands, so a quote in it would end the string early.
inline std::string TextSpec(const std::string& name, const std::string& text = "") {
    return R"({"name": ")" + name + R"(", "components": [{"type": "Text", "_text": ")" + text + R"("}]})";
}

// The separator goes before each part except the first: {"a", "b"} gives "a, b", and an empty list
// gives an empty string, so the brackets around it still form a valid array.
inline std::string Join(const std::vector<std::string>& parts) {
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) s += (i ? ", " : "") + parts[i];
    return s;
}

// For lists of references: {"Slot0", "Slot1"} becomes `"Slot0", "Slot1"`. Object specs go through
// Join directly, since they are JSON already.
inline std::string Quoted(const std::vector<std::string>& paths) {
    std::vector<std::string> q;
    for (auto& p : paths) q.push_back("\"" + p + "\"");
    return Join(q);
}

// The shop screen under /UI/Shop: `rows` sell rows (hidden) in a scroll content 300 high.
inline std::string ShopPopupSpec(int rows) {
    // The two lists are filled in step, so entry i of _shopItems refers to row i. The paths start
    // from the Shop object, hence the View/Content prefix.
    std::vector<std::string> rowSpecs, rowPaths;
    for (int i = 0; i < rows; ++i) {
        const std::string n = "Row" + std::to_string(i);
        rowPaths.push_back("View/Content/" + n);
        // Picture, Orb and Sell are looked up from the row itself, while _popup is a full path
        // from the scene root. The screen therefore has to sit under an object named UI, which is
        // where ScreensUi puts it.
        rowSpecs.push_back(R"({"name": ")" + n + R"(", "active": false, "components": [{"type": "ShopItem",
            "foreground": "Picture", "orbIcon": "Orb", "_sellBtn": "Sell", "_popup": "/UI/Shop"}],
            "children": [)" + ImageSpec("Picture") + ", " + ImageSpec("Orb", "", false) + ", " +
                           ButtonSpec("Sell") + "]}");
    }
    // The screen starts inactive and is shown by opening it. The 300 in Content's _size is the
    // starting height ShopPopupTest expects back after closing.
    return R"({"name": "Shop", "active": false, "components": [{"type": "ShopPopup", "popupType": "Shop",
        "_closeButton": "Close", "_buyCoins": "BuyCoins", "_buyDiamonds": "BuyDiamonds", "_content": "View/Content",
        "_shopItems": [)" + Quoted(rowPaths) + R"(]}],
      "children": [)" + ButtonSpec("Close") + ", " + ButtonSpec("BuyCoins") + ", " + ButtonSpec("BuyDiamonds") +
           R"(, {"name": "View", "components": [{"type": "Widget", "_size": [800, 1000]}],
         "children": [{"name": "Content", "components": [{"type": "ScrollContent", "_anchorMin": [0, 1],
             "_anchorMax": [1, 1], "_pivot": [0.5, 1], "_size": [0, 300]}],
           "children": [)" + Join(rowSpecs) + "]}]}]}";
}

// The training screen under /UI/Training: five images per row, each set up with "level_off".
inline std::string TrainingPopupSpec(int images = 5) {
    // Bag and Power images alternate among the children, but each has its own path list, so a
    // row's order comes from its list and not from the children.
    std::vector<std::string> specs, bagPaths, powerPaths;
    for (int i = 0; i < images; ++i) {
        specs.push_back(ImageSpec("Bag" + std::to_string(i), "level_off"));
        specs.push_back(ImageSpec("Power" + std::to_string(i), "level_off"));
        bagPaths.push_back("Bag" + std::to_string(i));
        powerPaths.push_back("Power" + std::to_string(i));
    }
    // All referenced objects are direct children, so bare names are enough. "level_on" differs
    // from the "level_off" the images start with, which lets a test see which levels are lit.
    return R"({"name": "Training", "active": false, "components": [{"type": "TrainingPopup", "popupType": "Training",
        "_upgradeBagButton": "UpBag", "_upgradePowerButton": "UpPower", "_closeButton": "Close",
        "_levelSpriteActive": "level_on", "_levelBagImages": [)" + Quoted(bagPaths) + R"(],
        "_levelPowerImages": [)" + Quoted(powerPaths) + R"(], "_bagPrice": "BagPrice", "_powerPrice": "PowerPrice"}],
      "children": [)" + ButtonSpec("UpBag") + ", " + ButtonSpec("UpPower") + ", " + ButtonSpec("Close") + ", " +
           TextSpec("BagPrice") + ", " + TextSpec("PowerPrice") + ", " + Join(specs) + "]}";
}

// The home screen under /UI/Home with `slots` slots.
inline std::string HomePopupSpec(int slots) {
    std::vector<std::string> specs, paths;
    for (int i = 0; i < slots; ++i) {
        const std::string n = "Slot" + std::to_string(i);
        paths.push_back(n);
        // The equipped, selected and unselected sprites have different names so that a test can
        // tell a slot's state from the picture it shows. Element and Marker start switched off.
        specs.push_back(R"({"name": ")" + n + R"(", "components": [{"type": "HomeItem", "button": "Tap",
            "foreground": "Picture", "background": "Back", "elementIco": "Element", "selectedIco": "Marker",
            "equippedSprite": "slot_equipped", "selectedSprite": "slot_selected", "unselectedSprite": "slot_plain"}],
            "children": [)" + ButtonSpec("Tap") + ", " + ImageSpec("Picture", "slot_plain") + ", " +
                        ImageSpec("Back", "slot_plain") + ", " + ImageSpec("Element", "", false) + ", " +
                        ImageSpec("Marker", "marker", false) + "]}");
    }
    return R"({"name": "Home", "active": false, "components": [{"type": "HomePopup", "popupType": "Home",
        "_closeButton": "Close", "_equipButton": "Equip", "_homeItems": [)" + Quoted(paths) + R"(]}],
      "children": [)" + ButtonSpec("Close") + ", " + ButtonSpec("Equip") + ", " + Join(specs) + "]}";
}

// The craft screen under /UI/Craft with `slots` bag slots (fee `cost`).
inline std::string CraftPopupSpec(int slots, int cost) {
    std::vector<std::string> specs, paths;
    for (int i = 0; i < slots; ++i) {
        const std::string n = "Slot" + std::to_string(i);
        // The slots lie one level down, in Grid, so the popup refers to "Grid/Slot0", while the
        // object's own name stays "Slot0".
        paths.push_back("Grid/" + n);
        specs.push_back(R"({"name": ")" + n + R"(", "components": [{"type": "CraftItem", "foreground": "Picture",
            "elementIco": "Element", "foregroundSprite": "slot_empty", "_selectBtn": "Tap", "_popup": "/UI/Craft"}],
            "children": [)" + ButtonSpec("Tap") + ", " + ImageSpec("Picture", "slot_empty") + ", " +
                        ImageSpec("Element", "", false) + "]}");
    }
    // First and Second are buttons themselves and hold children with the same names, so each
    // reference is qualified, as in "First/Picture". Their empty sprites differ, which shows a
    // test which of the two was cleared.
    return R"({"name": "Craft", "active": false, "components": [{"type": "CraftPopup", "popupType": "Craft",
        "_craftCost": )" + std::to_string(cost) + R"(, "_closeBtn": "Close", "_craftBtn": "CraftBtn",
        "_firstItemSlotBtn": "First", "_secondItemSlotBtn": "Second", "_firstItem": "First/Picture",
        "_secondItem": "Second/Picture", "_firstElementIco": "First/Element", "_secondElementIco": "Second/Element",
        "_defaultFirstSlotSprite": "first_empty", "_defaultSecondSlotSprite": "second_empty",
        "_firstItemText": "First/Name", "_secondItemText": "Second/Name", "_costText": "Cost",
        "_craftItems": [)" + Quoted(paths) + R"(]}],
      "children": [)" + ButtonSpec("Close") + ", " + ButtonSpec("CraftBtn") + ", " + TextSpec("Cost") +
           R"(, {"name": "First", "components": [{"type": "Image"}, {"type": "Button"}], "children": [)" +
           ImageSpec("Picture", "first_empty") + ", " + ImageSpec("Element", "", false) + ", " + TextSpec("Name") +
           R"(]}, {"name": "Second", "components": [{"type": "Image"}, {"type": "Button"}], "children": [)" +
           ImageSpec("Picture", "second_empty") + ", " + ImageSpec("Element", "", false) + ", " + TextSpec("Name") +
           R"(]}, {"name": "Grid", "children": [)" + Join(specs) + "]}]}";
}

// The kept UI: a UiManager naming whichever of the four screens are given, and a HUD.
inline std::string ScreensUi(const std::vector<std::string>& screens) {
    std::string refs;
    for (const auto& s : screens) {
        for (const char* kind : {"Shop", "Training", "Home", "Craft"}) {
            // A screen is recognised by the start of its text, so a spec has to begin with exactly
            // `{"name": "Shop"`, spacing included. The closing quote in the marker keeps a longer
            // name from matching. A screen that matches none is still added as a child, but the
            // UiManager gets no reference to it.
            const std::string marker = std::string(R"({"name": ")") + kind + "\"";
            if (s.rfind(marker, 0) == 0) {
                // Turns the kind into the field name by lowering its first letter: "Shop" adds `,
                // "_shopPopup": "Shop"`.
                std::string field = kind;
                field[0] = static_cast<char>(std::tolower(field[0]));
                refs += R"(, "_)" + field + R"(Popup": ")" + kind + "\"";
            }
        }
    }
    // Expects at least one screen, because the comma after the Hud is written in any case.
    return R"({"name": "UI", "components": [{"type": "UiManager", "_hud": "Hud")" + refs + R"(}],
      "children": [{"name": "Hud"}, )" + Join(screens) + "]}";
}

// Sets the stored bag size and health level before the hero loads them.
inline void StoreLevels(TestWorld& w, int bagSlots, int healthLevel = 1) {
    w->GetSettings().SetInt("InventoryCapacity", bagSlots);
    w->GetSettings().SetInt("LevelHealth", healthLevel);
}

// These three dereference the lookup without a check, so the scene must be loaded and its Hero
// must carry the component. Each call looks it up afresh; do not keep a reference across a reload
// of the scene.
inline core::player::Player& HeroOf(TestWorld& w) { return *w.Find("Hero").GetComponent<core::player::Player>(); }
inline core::player::Economy& WalletOf(TestWorld& w) { return *w.Find("Hero").GetComponent<core::player::Economy>(); }
inline core::player::Inventory& BagOf(TestWorld& w) { return *w.Find("Hero").GetComponent<core::player::Inventory>(); }

// The bag's entries by kind, in bag order; an equipped one is marked with a '*'.
inline std::vector<std::string> BagKinds(TestWorld& w) {
    std::vector<std::string> out;
    for (auto& e : BagOf(w).Items()) out.push_back(std::to_string(e->weaponId) + (e->isEquipped ? "*" : ""));
    return out;
}

// Turns a kind into the id of the bag entry, which is what selling takes. With several entries of
// a kind the first in bag order wins; -1 means there is none.
inline int EntryIdOf(TestWorld& w, int kind) {
    for (auto& e : BagOf(w).Items())
        if (e->weaponId == kind) return e->id;
    return -1;
}

// Sets the wallet to exactly `coins` and `diamonds`.
inline void SetWallet(TestWorld& w, int coins, int diamonds = 0) {
    // Reaches the target by adding the difference: from 100 coins to 24 it adds -76. This goes
    // through the wallet's own methods, so listeners may hear of it.
    auto& wallet = WalletOf(w);
    wallet.AddCoins(coins - wallet.Coins());
    wallet.AddDiamonds(diamonds - wallet.Diamonds());
}

// Needs a loaded scene with a UiManager and a hero. Clicking a button before the step would find
// no handler.
inline void Open(TestWorld& w, core::ui::TypePopup kind) {
    core::ui::UiManager::Instance->OpenPopup(kind, w.Find("Hero").GetComponent<core::player::Player>());
    w.Step();  // the screen's first frame installs its click handlers
}

// Closes by way of the manager, without touching the screen's own close button.
inline void Close(TestWorld& w, core::ui::TypePopup kind) {
    core::ui::UiManager::Instance->ClosePopup(kind);
    w.Step();
}

// As with the hero lookups, a wrong path or a missing component is not caught here.
inline platform::Button& ButtonAt(TestWorld& w, std::string_view path) { return *w.Find(path).GetComponent<platform::Button>(); }
inline platform::Image& ImageAt(TestWorld& w, std::string_view path) { return *w.Find(path).GetComponent<platform::Image>(); }
inline std::string TextAt(TestWorld& w, std::string_view path) { return w.Find(path).GetComponent<platform::Text>()->GetText(); }
// The sprite an image shows, or "-" while it is switched off.
inline std::string Shown(TestWorld& w, std::string_view path) {
    // Looks at the image's Enabled() and not at the objects above it, so an image in a hidden row
    // still reports its sprite. Callers that care check the row first.
    const platform::Image& image = ImageAt(w, path);
    return image.Enabled() ? image.Sprite() : "-";
}

}  // namespace lootvale::testing

/*
 * Plays the game by itself through the same commands a script would send, and reports milestones
 * and a final summary line. Run calls Tick until the goal is reached, a failure is set, the world
 * quits or time runs out; a tick deals with open popups first, then does village or dungeon work.
 * Decisions are taken afresh from the scene every few frames, so what carries over between ticks
 * is the state held in Impl. Autoplay::Task drives the same fighting and collecting step for
 * scripts, without Run's goals and popup handling.
 */
#include "app/Autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include <glm/geometric.hpp>

#include "app/Automation.h"
#include "app/AutomationState.h"
#include "app/Navigation.h"
#include "buildings/BuildFakeButton.h"
#include "buildings/Builder.h"
#include "buildings/Building.h"
#include "buildings/Cave.h"
#include "buildings/Craft.h"
#include "buildings/Home.h"
#include "buildings/Shop.h"
#include "buildings/Training.h"
#include "characters/Player.h"
#include "characters/Vitality.h"
#include "combat/WeaponTemplate.h"
#include "dungeons/DungeonManager.h"
#include "dungeons/DungeonProgress.h"
#include "dungeons/Portal.h"
#include "economy/Economy.h"
#include "economy/Inventory.h"
#include "enemies/Enemy.h"
#include "equipment/PlayersWeaponManager.h"
#include "items/BaseItem.h"
#include "items/BaseItemData.h"
#include "items/LootContainer.h"
#include "platform/Button.h"
#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/Reflection.h"
#include "platform/Settings.h"
#include "tutorial/TutorManager.h"
#include "ui/Popup.h"
#include "ui/UiManager.h"
#include "craft/CraftItem.h"
#include "craft/CraftPopup.h"
#include "equipment/HomeItem.h"
#include "shop/Shop.h"
#include "shop/ShopItem.h"
#include <tuple>

namespace lootvale::app {

using Json = nlohmann::json;
using platform::Ref;
using platform::SceneObject;

// Matching is exact and case-sensitive. On an unknown word it returns false and leaves `goal` as
// it was, so a default set beforehand survives.
bool ParseAutoplayGoal(const std::string& text, AutoplayGoal& goal) {
    if (text == "tutorial") goal = AutoplayGoal::Tutorial;
    else if (text == "dungeon") goal = AutoplayGoal::Dungeon;
    else if (text == "chain") goal = AutoplayGoal::Chain;
    else return false;
    return true;
}

namespace {

// Length in seconds of one frame when Frames steps the world itself; the ordinary path leaves the
// frame length to the step command.
constexpr float kStep = 1.0f / 60.0f;
// All five dungeons of the chain, then the first one again.
constexpr int kChainGoal = 6;
// Metres by which another target must be better to draw the hero off the one it is after.
constexpr float kKeepTarget = 3.0f;

// The reverse of ParseAutoplayGoal, used for the log and the summary. The "?" is for a value
// outside the enumerators.
const char* GoalName(AutoplayGoal g) {
    switch (g) {
        case AutoplayGoal::Tutorial: return "tutorial";
        case AutoplayGoal::Dungeon: return "dungeon";
        case AutoplayGoal::Chain: return "chain";
    }
    return "?";
}

// Drops the height, so distances and paths are measured on the ground plane: (3, 7, 4) becomes (3,
// 4).
glm::vec2 XZ(glm::vec3 p) { return {p.x, p.z}; }

// One digit after the point in plain notation, so 12.34 gives "12.3".
std::string Fixed1(double v) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(1);
    s << v;
    return s.str();
}

// A reference field's target path as content wrote it (null when the component has no such field).
Json FieldValue(const platform::Component& c, std::string_view field) {
    // GetField throws for a name the component lacks. Turning that into null lets HasField probe
    // several field names without each caller catching.
    try {
        return platform::TypeRegistry::GetField(c, field);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// A field that exists but holds null counts as absent too, so TapField moves on to the next name.
bool HasField(const platform::Component& c, std::string_view field) { return !FieldValue(c, field).is_null(); }

// How many dungeons have been opened, from the stored price (10, 15, 22, ... each plus half).
int OpeningsFromCost(int cost) {
    // Walks the price series until it is no longer below the stored cost. For 22: 10 is too low,
    // 15 is too low, 15 + 7 = 22 fits at k = 2, so two dungeons were opened. Integer halves are
    // needed to land on the stored prices; a cost between two prices counts as the higher one.
    int price = core::dungeons::DungeonManager::kDefaultDungeonCost;
    for (int k = 0; k < 64; ++k) {
        if (price >= cost) return k;
        price += price / 2;
    }
    return 64;
}

// A snapshot taken by one scan: position and health are copies and go stale as frames run, while
// `object` is a reference that can become empty. Items carry health 0, and `heart` is set for them
// alone.
struct Target {
    enum Kind { Enemy, Container, Item };
    Kind kind = Enemy;
    Ref<SceneObject> object;
    glm::vec2 at{0, 0};
    int health = 0;
    bool heart = false;
};

}  // namespace

// Holds the whole state of a run. Some of it belongs to the current scene and is reset in
// OnSceneChange; counters and the tutorial flags last for the whole run.
struct Autoplay::Impl {
    Impl(platform::World& w, Automation& a, std::ostream& o) : world(w), automation(a), out(o) {}

    // World, automation and output stream are borrowed, so all three must outlive this object.
    platform::World& world;
    Automation& automation;
    std::ostream& out;

    AutoplayGoal goal = AutoplayGoal::Dungeon;
    // One follower serves Engage, Retreat and WalkTo. Each sets its own goal before asking for the
    // next stick direction, and UpdateAvoid changes the forbidden areas for all of them.
    PathFollower follower;
    // A non-empty text ends Run's loop, so it should hold only what makes further play pointless;
    // lesser trouble goes to Warn.
    std::string failure;
    bool reached = false;
    int dungeonsCleared = 0;
    int chainCleared = 0;  // the furthest chain position won (1 = the first dungeon)
    int deaths = 0;
    // Goes back to zero on a win, unlike `deaths`. HandlePopups compares it with the limit that
    // ends a hopeless run.
    int deathsInARow = 0;
    double lastProgress = 0;  // game time of the last milestone
    std::string lastScene;
    // This flag, the house flag and the tutorial flag are not reset on a scene change, so their
    // milestones come once per run. The next three are per scene.
    bool tutorialEnemiesReported = false;
    bool houseReported = false;
    bool tutorialReported = false;
    bool enemiesReported = false;
    bool containersReported = false;
    bool portalReported = false;
    // In this and the following times, -1 means the event has not happened in this scene.
    double portalSeenAt = -1;
    double lastItemSeenAt = -1;
    double waitingForChestSince = -1;
    double caveAttemptSince = -1;
    double sceneStart = 0;
    // StartErrand takes one off per call, so the pause is measured in village decisions rather
    // than in seconds.
    int errandBlock = 0;  // frames during which no errand starts (after a refused one)

    // Targets that could not be reached or hit for a while, with the time they are left alone until.
    std::vector<std::pair<Ref<SceneObject>, double>> ignored;
    // Memory of the one target being worked on. Engage watches `lastHealth` and `lastChange` to
    // tell whether blows land, and `closer` marks that the second attempt, from a shorter
    // distance, has begun.
    struct Engagement {
        Ref<SceneObject> object;
        double since = 0;
        int lastHealth = 0;
        double lastChange = 0;
        bool closer = false;
    } engagement;

    // ---------------------------------------------------------------- time and output
    double Now() const { return world.Clock().time; }
    uint64_t Frame() const { return world.Clock().frameCount; }

    // Each message also restarts the clock behind Run's 300 s stuck limit. A milestone placed
    // where it can repeat without real progress would keep a stuck run alive.
    void Milestone(const std::string& text) {
        out << "[" << Fixed1(Now()) << "s] " << text << "\n" << std::flush;
        lastProgress = Now();
    }

    // ---------------------------------------------------------------- input, through automation
    Json Send(const Json& cmd) { return automation.Handle(cmd); }

    // Each axis is limited on its own: (1.4, -0.2) becomes (1, -0.2). The command is sent only
    // when the value differs from what automation already holds, so calling this every decision is
    // cheap.
    void Hold(glm::vec2 stick) {
        stick = glm::clamp(stick, glm::vec2(-1), glm::vec2(1));
        if (stick != automation.Stick()) Send(Json{{"cmd", "joystick"}, {"x", stick.x}, {"y", stick.y}});
    }
    // Every wait and move of the bot ends here, so this is where game time passes. Without a timer
    // the n frames go out as a single step command.
    void Frames(int n) {
        if (!frameTimer) {
            Send(Json{{"cmd", "step"}, {"frames", n}});
            return;
        }
        // The frames the step command runs (the stick held, then the world's step), one at a
        // time, with only the world's step on the clock.
        for (int i = 0; i < n && !world.HasQuit(); ++i) {
            // The step command is bypassed on this path, so the stick has to be applied by hand
            // before each frame. It is done before the clock starts, which keeps its cost out of
            // the measurement.
            AutomationState::BeforeFrame(world, automation.Stick());
            auto start = std::chrono::steady_clock::now();
            world.Step(kStep);
            frameTimer(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    // While empty, Frames uses the step command; once set, it receives the duration of each world
    // step in seconds.
    std::function<void(double)> frameTimer;
    void Move(glm::vec2 stick, int frames) {
        Hold(stick);
        Frames(frames);
    }
    // Waiting also centres the stick, so the hero stands still and does not go on in the last
    // direction.
    void Idle(int frames) { Move({0, 0}, frames); }

    // Taps a widget by path ("UI/Popups/Win._homeButton"); the error text when refused.
    std::optional<std::string> Tap(const std::string& path) {
        Json answer = Send(Json{{"cmd", "tap"}, {"path", path}});
        // The result reads backwards: no value means success, so `!Tap(path)` is true when the tap
        // worked. An answer without "ok" counts as a refusal.
        if (answer.value("ok", false)) return std::nullopt;
        return answer.value("error", std::string("refused"));
    }
    // A press held for a given time, for things standing in the world; Build uses it on the
    // building place. Success is again the empty optional.
    std::optional<std::string> PressWorld(const std::string& path, double seconds) {
        Json answer = Send(Json{{"cmd", "press"}, {"path", path}, {"seconds", seconds}});
        if (answer.value("ok", false)) return std::nullopt;
        return answer.value("error", std::string("refused"));
    }

    // ---------------------------------------------------------------- perception
    core::player::Player* Hero() {
        auto p = core::player::Player::Instance;
        // A hero being destroyed or switched off is treated as no hero, so callers have one null
        // check for all the moments in which he cannot act.
        if (!p || p->Object().PendingDestroy() || !p->Object().ActiveInHierarchy()) return nullptr;
        return p.Get();
    }
    // A missing hero or a missing Vitality also answers false, so false alone does not prove a
    // death.
    bool HeroAlive() {
        auto* h = Hero();
        if (!h) return false;
        auto v = h->Vitality();
        return v && v->IsAlive();
    }
    // Without a hero this gives the origin, which cannot be told from a real position. Callers
    // that care check Hero or HeroAlive first.
    glm::vec2 HeroAt() {
        auto* h = Hero();
        return h ? XZ(h->GetTransform().Position()) : glm::vec2(0);
    }
    // The live economy has precedence over the stored setting, which serves only while no hero is
    // there to ask.
    int Coins() {
        auto* h = Hero();
        if (h && h->Economy()) return h->Economy()->Coins();
        return world.GetSettings().GetInt("_coins", 0);
    }
    int Diamonds() {
        auto* h = Hero();
        if (h && h->Economy()) return h->Economy()->Diamonds();
        return world.GetSettings().GetInt("_diamonds", 0);
    }
    bool Village() { return world.ActiveSceneBuildIndex() == 0; }
    bool TutorialDone() { return world.GetSettings().GetInt("Tutor", 0) == 1; }
    int ChainPosition() {
        // One more than the number of openings: a cost of 10 means position 1, 15 means 2. With no
        // stored price the default gives position 1.
        return OpeningsFromCost(world.GetSettings().GetInt("DungeonCost", core::dungeons::DungeonManager::kDefaultDungeonCost)) + 1;
    }
    std::string DungeonLabel() {
        auto dm = core::dungeons::DungeonManager::Instance;
        std::string label = "dungeon " + std::to_string(dm ? dm->DungeonNumber() : 0);
        if (dm && dm->CurrentDungeonName()) label += " (" + *dm->CurrentDungeonName() + ")";
        return label;
    }

    bool Ignored(const SceneObject* o) {
        double now = Now();
        // Each query first drops entries whose object is gone or whose time is over, so the list
        // cleans itself and a target comes back into play without a separate timer.
        ignored.erase(std::remove_if(ignored.begin(), ignored.end(),
                                     [&](auto& e) { return !e.first || e.second < now; }),
                      ignored.end());
        for (auto& e : ignored)
            if (e.first.Get() == o) return true;
        return false;
    }
    // A second entry for the same object is simply added. The target stays ignored until the last
    // of them expires.
    void Ignore(SceneObject& o, double seconds) { ignored.push_back({Ref<SceneObject>(&o), Now() + seconds}); }

    std::vector<Target> Enemies() {
        std::vector<Target> out;
        for (auto& e : world.FindAll<core::enemies::Enemy>()) {
            // An enemy without Vitality is skipped like a dead one, so nothing without health can
            // keep a dungeon from counting as cleared.
            auto v = e ? e->GetComponent<core::character::Vitality>() : Ref<core::character::Vitality>();
            if (!v || !v->IsAlive()) continue;
            out.push_back({Target::Enemy, Ref<SceneObject>(&e->Object()), XZ(e->GetTransform().Position()), v->Health()});
        }
        return out;
    }
    std::vector<Target> Containers() {
        std::vector<Target> out;
        for (auto& c : world.FindAll<core::containers::LootContainer>()) {
            // WasDisabled marks a container as finished, so it no longer counts as left even while
            // its object is still in the scene.
            if (!c || c->WasDisabled()) continue;
            out.push_back({Target::Container, Ref<SceneObject>(&c->Object()), XZ(c->GetTransform().Position()), c->Health()});
        }
        return out;
    }
    std::vector<Target> Items() {
        std::vector<Target> out;
        for (auto& i : world.FindAll<core::items::BaseItem>()) {
            // Items that cannot be collected yet are left out. They appear in a later scan, which
            // is why DungeonTick waits a little before trusting an empty list.
            if (!i || !i->Collectable()) continue;
            Target t{Target::Item, Ref<SceneObject>(&i->Object()), XZ(i->GetTransform().Position()), 0};
            // Only item data of this type can say that the item is a heart; with other data the
            // flag stays false and the item gets the ordinary score.
            if (auto data = std::dynamic_pointer_cast<core::items::BaseItemData>(i->GetItemData()))
                t.heart = data->type == core::items::ItemTypes::Heart;
            out.push_back(t);
        }
        return out;
    }

    std::vector<core::ui::Popup*> OpenPopups() {
        std::vector<core::ui::Popup*> out;
        for (auto& p : world.FindAll<core::ui::Popup>())
            if (p && !p->Object().PendingDestroy()) out.push_back(p.Get());
        return out;
    }

    // ---------------------------------------------------------------- fighting and collecting
    enum Skill : unsigned { kFight = 1, kBreak = 2, kCollect = 4, kAll = 7 };

    // One decision and a few frames of acting on it. False when nothing is left to do.
    bool ClearStep(unsigned skills) {
        auto* hero = Hero();
        // Without a hero nobody can tell whether work is left, so one frame passes and the answer
        // is true, meaning call again.
        if (!hero) {
            Frames(1);
            return true;
        }
        if (!HeroAlive()) return false;
        glm::vec2 here = HeroAt();
        // A skill that was not asked for gives an empty list, and its targets then count neither
        // as choices nor as work left.
        std::vector<Target> enemies = (skills & kFight) ? Enemies() : std::vector<Target>{};
        std::vector<Target> containers = (skills & kBreak) ? Containers() : std::vector<Target>{};
        std::vector<Target> items = (skills & kCollect) ? Items() : std::vector<Target>{};
        // DungeonTick waits until no item has been seen for a while. Ignored ones do not renew the
        // time, or an item stuck in a wall would hold up the exit.
        for (auto& i : items)
            if (!Ignored(i.object.Get())) lastItemSeenAt = Now();

        auto v = hero->Vitality();
        // A third of full health or less, but at least 2: with a maximum of 10 the limit is 3,
        // with a maximum of 3 it is 2. It affects only how strongly hearts attract.
        bool hurt = v && v->Health() <= std::max(2, v->MaximumHealth() / 3);
        float nearestEnemy = 1e9f;
        for (auto& e : enemies) nearestEnemy = std::min(nearestEnemy, glm::length(e.at - here));

        // Points into one of the three lists above, so they must stay alive and unchanged until
        // Engage has returned.
        const Target* best = nullptr;
        float bestScore = 1e9f;
        auto consider = [&](const std::vector<Target>& list) {
            for (auto& t : list) {
                if (Ignored(t.object.Get())) continue;
                float d = glm::length(t.at - here);
                // The lowest score wins, starting from the distance. An enemy at 6 m scores 2 and
                // beats a container at 3 m. An item at 2 m with no enemy within 3.5 m scores -6,
                // and a heart at 20 m scores -10 for a hurt hero.
                float score = d;
                if (t.kind == Target::Enemy) score -= 4.0f;  // whoever is chasing comes first
                if (t.kind == Target::Item && d < 2.5f && nearestEnemy > 3.5f) score -= 8.0f;
                if (t.kind == Target::Item && t.heart && hurt) score -= 30.0f;
                // The target being engaged stays first unless another is clearly better: straight
                // distances change along a detour, and two targets near level by them would
                // otherwise take turns and the hero walk to and fro between them for ever.
                if (t.object.Get() == engagement.object.Get()) score -= kKeepTarget;
                // The comparison is strict, so on a tie the first one seen stays: enemies before
                // containers before items, in the order of the calls below.
                if (score < bestScore) bestScore = score, best = &t;
            }
        };
        consider(enemies);
        consider(containers);
        consider(items);
        // No building or portal is the destination here, so all their areas are closed to the
        // follower. It must run before Engage asks for a path.
        UpdateAvoid(nullptr);
        onlyIgnoredLeft = false;
        if (!best) {
            // Only ignored targets are left: wait for them to come back into play.
            if (enemies.empty() && containers.empty() && items.empty()) return false;
            // The answer is still true, because ignored targets come back in time. A caller that
            // would rather finish than wait has to read this flag; the idle frames are what lets
            // the ignore times run out.
            onlyIgnoredLeft = true;
            Idle(10);
            return true;
        }
        Engage(*best);
        return true;
    }

    // Backs off when the fight turns bad: several enemies at once while hurt, or anyone at all
    // on top of a hero whose bow shoots far. Runs for a moment along a free path away from them;
    // the hero is faster than every enemy, so they come on strung out. True while retreating.
    bool Retreat(float range) {
        // The count is in decisions of two frames each, so 25 means 50 frames of running. While it
        // lasts, no new decision about fighting or fleeing is made.
        if (retreatFrames > 0) {
            --retreatFrames;
            glm::vec2 stick = follower.Next(world, HeroAt());
            // At the spot, or with the way blocked, running on is useless. False lets Engage carry
            // on with the attack in the same decision.
            if (follower.Arrived() || follower.Stalled()) {
                retreatFrames = 0;
                return false;
            }
            Move(stick, 2);
            return true;
        }
        // The pause after a retreat gives the hero time to strike; without it a crowd would keep
        // him running.
        if (Now() < retreatCooldownUntil) return false;
        auto* hero = Hero();
        auto v = hero ? hero->Vitality() : Ref<core::character::Vitality>();
        if (!v) return false;
        glm::vec2 here = HeroAt();
        glm::vec2 centroid{0, 0};
        int close = 0;
        float nearest = 1e9f;
        // `nearest` looks at all enemies, while the centre to flee from is made only of those
        // within 3.2 m, so a distant group does not bend the direction.
        for (auto& e : Enemies()) {
            float d = glm::length(e.at - here);
            nearest = std::min(nearest, d);
            if (d < 3.2f) centroid += e.at, ++close;
        }
        // Half health or less: 5 of 10 counts, 5 of 9 does not. This is a wider limit than the one
        // ClearStep uses for hearts.
        bool hurt = v->Health() * 2 <= v->MaximumHealth();
        bool ranged = range > 4.0f;
        // Three close enemies are enough at any health, two only when hurt. For a long range a
        // single one within 2 m will do, since the hero can strike from further off.
        if (!(close >= 3 || (close >= 2 && hurt) || (ranged && nearest < 2.0f))) return false;
        // Whichever condition held, at least one enemy is within 3.2 m, because 2.0 m lies inside
        // that circle. The centre is therefore a real mean.
        centroid /= static_cast<float>(std::max(close, 1));
        glm::vec2 away = here - centroid;
        // Standing exactly on the centre gives a zero vector, and normalising it would yield NaN.
        // A fixed direction is used then.
        away = glm::length(away) < 1e-3f ? glm::vec2(0, -1) : glm::normalize(away);
        float radius;
        platform::LayerMask mask;
        const SceneObject* self;
        Navigation::BodyOf(world, radius, mask, self);
        // The first of a fan of spots away from them that can be walked to.
        for (float turn : {0.0f, 0.6f, -0.6f, 1.2f, -1.2f, 1.9f, -1.9f}) {
            // Turns the escape direction by `turn` radians. The fan starts straight away from the
            // enemies and opens to both sides, so the first usable spot is also the most direct
            // one.
            glm::vec2 dir{away.x * std::cos(turn) - away.y * std::sin(turn), away.x * std::sin(turn) + away.y * std::cos(turn)};
            glm::vec2 spot = here + dir * (ranged ? 4.0f : 6.0f);
            NavPath path = Navigation::FindPath(world, here, spot, radius, mask, self);
            // A path that does not reach the spot, or that needs more than three points, is passed
            // over: a winding way could lead back through the enemies.
            if (!path.reachesGoal || path.points.size() > 3) continue;
            follower.SetGoal(spot, 0.5f);
            retreatFrames = ranged ? 15 : 25;
            retreatCooldownUntil = Now() + (ranged ? 1.0 : 2.5);
            ++retreats;
            // retreatFrames is now above zero, so this call takes the branch at the top and makes
            // the first move at once. It goes one level deep.
            return Retreat(range);
        }
        // No spot was free. The short pause keeps the seven path searches from being repeated on
        // every decision.
        retreatCooldownUntil = Now() + 1.0;
        return false;
    }
    bool onlyIgnoredLeft = false;  // the last ClearStep found nothing it could reach or hit
    int retreatFrames = 0;
    double retreatCooldownUntil = 0;
    int retreats = 0;

    void Engage(const Target& t) {
        SceneObject* o = t.object.Get();
        // The reference may have emptied since the scan; the next ClearStep then picks something
        // else.
        if (!o) return;
        // Only a change of target restarts the timers. Resetting them on every call would stop the
        // give-up limits below from ever being reached.
        if (engagement.object.Get() != o) engagement = Engagement{t.object, Now(), t.health, Now(), false};
        glm::vec2 here = HeroAt();
        float d = glm::length(t.at - here);
        if (t.kind == Target::Item) {
            // An item is walked onto, so the arrival distance is much shorter than for something
            // to be struck.
            follower.SetGoal(t.at, 0.45f);
            glm::vec2 stick = follower.Next(world, here);
            // Blocked, or 12 s after it was chosen: the item is left alone for 30 s so that the
            // rest can be done.
            if (follower.Stalled() || Now() - engagement.since > 12.0) {
                Ignore(*o, 30);
                return;
            }
            Move(stick, 2);
            return;
        }
        auto* hero = Hero();
        float range = hero ? hero->AttackRange() : 2.0f;
        // Written as a negation so that NaN fails the test as well as zero and tiny values; all of
        // them fall back to 2 m.
        if (!(range > 0.5f)) range = 2.0f;
        // A true answer means Retreat has already moved the hero and used up frames, so this
        // decision is over.
        if (t.kind == Target::Enemy && Retreat(range)) return;
        // Stopping at 70% of the range leaves room for a target that moves. A range of 2 gives 1.4
        // m and then 0.8 m on the closer attempt; a range of 10 gives 7 m and then 1.2 m.
        float want = engagement.closer ? std::min(1.2f, range * 0.4f) : range * 0.7f;
        // Any change of health counts as a sign that the target can be hit, and it restarts the
        // wait.
        if (t.health != engagement.lastHealth) {
            engagement.lastHealth = t.health;
            engagement.lastChange = Now();
        }
        if (d > want) {
            // The goal lies a little inside the wanted distance: for 1.4 m the walk ends at 1.19
            // m. Ending right at the limit could leave the hero just outside it, walking again and
            // again.
            follower.SetGoal(t.at, want * 0.85f);
            glm::vec2 stick = follower.Next(world, here);
            // The follower gets no nearer, though a blow may still reach. The hero stands for six
            // frames at a time, and after 8 s without a change of health the target is ignored for
            // 15 s.
            if (follower.Stalled()) {
                // Nearest it gets: try from here, then leave it for a while.
                if (Now() - engagement.lastChange > 8.0) Ignore(*o, 15);
                Idle(6);
                return;
            }
            Move(stick, 2);
            return;
        }
        // In reach: stand still, the hero strikes on its own.
        Idle(6);
        // Two stages of patience: after 5 s without effect the hero goes closer and the clock
        // restarts, and after another 6 s the target is left for 20 s. A wall between hero and
        // target is a case where only the second position may work.
        double quiet = Now() - engagement.lastChange;
        if (quiet > 5.0 && !engagement.closer) {
            engagement.closer = true;
            engagement.lastChange = Now();
        } else if (quiet > 6.0 && engagement.closer) {
            Ignore(*o, 20);
        }
    }

    // ---------------------------------------------------------------- popups
    std::string PathOf(const platform::Component& c) { return c.Object().Path(); }

    // Taps the first of the named button fields the popup has; falls back to any clickable
    // button under it whose name says close. False with `error` when there is nothing to tap.
    bool TapField(core::ui::Popup& popup, std::initializer_list<const char*> fields, std::string& error) {
        for (const char* f : fields) {
            // The first field that exists settles the matter. If its tap is refused the answer is
            // false, and later names are not tried.
            if (!HasField(popup, f)) continue;
            auto refused = Tap(PathOf(popup) + "." + f);
            if (!refused) return true;
            error = popup.TypeName() + "." + f + ": " + *refused;
            return false;
        }
        error = popup.TypeName() + " has none of the fields";
        for (const char* f : fields) error += std::string(" ") + f;
        return false;
    }

    bool ClosePopup(core::ui::Popup& popup) {
        std::string error;
        // Both spellings of the field occur among the popups, so both are tried before searching
        // by button name.
        if (TapField(popup, {"_closeButton", "_closeBtn"}, error)) return true;
        // A popup without a close field: any clickable button whose object is named like one.
        for (auto& b : popup.Object().GetComponentsInChildren<platform::Button>()) {
            if (!b || !b->CanClick()) continue;
            std::string name = b->Object().Name();
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            // The words may stand anywhere in the lowercased name, so "BtnOk" and "GoButton" both
            // match. A refused tap only moves the search on to the next button.
            if (name.find("close") == std::string::npos && name.find("ok") == std::string::npos &&
                name.find("go") == std::string::npos)
                continue;
            if (!Tap(b->Object().Path())) return true;
        }
        // This ends the run: Tick handles popups before anything else, so a screen that cannot be
        // closed would block all further play.
        Fail("cannot close " + popup.TypeName() + " at " + PathOf(popup) + ": " + error);
        return false;
    }

    // Deals with the open popups; true when one was open (and something was done about it).
    bool HandlePopups() {
        // Only one popup is dealt with per call. Others that are open wait for the next tick.
        auto popups = OpenPopups();
        if (popups.empty()) return false;
        // The finger comes off the stick before anything is tapped.
        Hold({0, 0});
        core::ui::Popup* popup = popups.back();
        std::string kind = popup->TypeName();
        std::string error;
        using core::ui::TypePopup;
        if (popup->popupType == TypePopup::Tutor || kind == "TutorPopup") {
            Milestone("tutorial screen dismissed");
            ClosePopup(*popup);
        } else if (kind == "DungeonsPopup") {
            // The dungeon list normally shows after the tutorial. For the tutorial goal a missing
            // mark is the very thing being checked, so it fails; other goals record a warning and
            // go on.
            if (!TutorialDone()) {
                // Not the bot's to mend: say so, and play on so the rest is still tried.
                Warn(core::tutor::TutorManager::Instance
                         ? "the dungeon list opened but stored \"Tutor\" is not 1"
                         : "the dungeon list opened but the village has no TutorManager, so nothing marks the tutorial done");
                if (goal == AutoplayGoal::Tutorial) {
                    Fail(warnings.back());
                    return true;
                }
            }
            ReportTutorialDone();
            if (goal == AutoplayGoal::Tutorial) {
                reached = true;
                return true;
            }
            auto dm = core::dungeons::DungeonManager::Instance;
            // Buys only when the present chain position has been won. At position 2 with
            // chainCleared 1 the hero enters dungeon 2 first; once it is won, chainCleared is 2
            // and the next may be bought.
            bool buy = goal == AutoplayGoal::Chain && dm && Diamonds() >= dm->Cost() && chainCleared >= ChainPosition();
            if (buy) {
                // Name and cost are read before the tap, because afterwards the manager may
                // already speak of the dungeon that follows.
                std::string next = dm->NextDungeonName().value_or("?");
                int cost = dm->Cost();
                // If the purchase is refused, control goes on to the enter button below, and the
                // present dungeon is played again.
                if (TapField(*popup, {"_openButton"}, error)) {
                    Milestone("bought the next dungeon (" + next + ") for " + std::to_string(cost) + " diamonds");
                    return true;
                }
            }
            if (!TapField(*popup, {"_enterButton"}, error)) Fail(error);
        } else if (kind == "WinPopup") {
            ++dungeonsCleared;
            deathsInARow = 0;
            int position = ChainPosition();
            // The maximum keeps the furthest win, whatever dungeon was won last.
            chainCleared = std::max(chainCleared, position);
            Milestone("won " + DungeonLabel() + " (dungeons won: " + std::to_string(dungeonsCleared) + ", chain position " +
                      std::to_string(position) + ")");
            if (!TapField(*popup, {"_homeButton"}, error)) Fail(error);
        } else if (kind == "LosePopup") {
            ++deaths;
            ++deathsInARow;
            Milestone("died in " + (Village() ? std::string("the village") : DungeonLabel()) + " (deaths: " +
                      std::to_string(deaths) + ")");
            // A chain run may lose twelve times in a row, as it can grow stronger between
            // attempts; other goals stop at four.
            if (deathsInARow >= (goal == AutoplayGoal::Chain ? 12 : 4)) {
                Fail("died " + std::to_string(deathsInARow) + " times in a row in " + DungeonLabel());
                return true;
            }
            if (!TapField(*popup, {"_tryAgainButton"}, error)) Fail(error);
        } else if (kind == "GoVillagePopup") {
            // Closed at once for every goal, before the errand branch gets to see it.
            ClosePopup(*popup);
        } else if (goal == AutoplayGoal::Chain && Errand(*popup)) {
            // an errand screen: done inside
        } else {
            ClosePopup(*popup);
        }
        // Let the screen close and the scene settle.
        Idle(2);
        return true;
    }

    // ---------------------------------------------------------------- village
    void ReportTutorialDone() {
        // VillageTick and the dungeon list both call this, and whichever sees the stored mark
        // first reports it.
        if (tutorialReported || !TutorialDone()) return;
        tutorialReported = true;
        Milestone("tutorial done");
    }

    core::buildings::Builder* HouseBuilder() {
        // The builder of the house: the one named Home, else the cheapest one not built.
        core::buildings::Builder* cheapest = nullptr;
        for (auto& b : world.FindAll<core::buildings::Builder>()) {
            if (!b) continue;
            // Returned even when it is already built, so callers must check IsBuilded. The
            // cheapest one is taken only from those still unbuilt, and null means neither was
            // found.
            if (b->Name() == "Home") return b.Get();
            if (!b->IsBuilded() && (!cheapest || b->Cost() < cheapest->Cost())) cheapest = b.Get();
        }
        return cheapest;
    }

    // Walks up to a building place and taps its build button. False (and failure set) when it
    // cannot; true while trying or once built.
    bool Build(core::buildings::Builder& builder) {
        SceneObject* button = nullptr;
        for (auto& b : builder.Object().GetComponentsInChildren<core::buildings::BuildFakeButton>())
            if (b && b->Object().ActiveInHierarchy()) button = &b->Object();
        // The press needs something visible to hit. NextErrand makes the same test before it plans
        // a building, so that an errand does not end up here.
        if (!button) {
            Fail("builder \"" + builder.Name() + "\" has no active BuildFakeButton to tap");
            return false;
        }
        glm::vec2 place = XZ(button->GetTransform().Position());
        // Stand in front of the place, toward the camera, so the hero does not hide it.
        // The lower part of the screen is the stick's: far enough back, the place shows above it.
        static const glm::vec2 spots[] = {{0, -5.0f}, {0, -6.5f}, {2.5f, -5.5f}, {-2.5f, -5.5f}};
        for (int attempt = 0; attempt < 4; ++attempt) {
            glm::vec2 spot = place + spots[attempt];
            // A spot that cannot be walked to is no failure; the next one is tried.
            if (!WalkTo(spot, 0.5f, 20)) continue;
            Idle(3);
            // Taken before the press so that the milestone reports what was really spent, not the
            // listed cost.
            int before = Coins();
            auto refused = PressWorld(button->Path(), 0.1);
            Idle(3);
            if (!refused && builder.IsBuilded()) {
                Milestone("built " + builder.Name() + " for " + std::to_string(before - Coins()) + " coins");
                return true;
            }
            // The press was accepted and yet nothing was built. Another spot would not change
            // that, so the attempts end here.
            if (!refused) {
                Fail("tapped " + button->Path() + " with " + std::to_string(before) + " coins, but " + builder.Name() +
                     " (cost " + std::to_string(builder.Cost()) + ") was not built");
                return false;
            }
            // A refusal can depend on where the hero and the camera stand, so it is logged and the
            // next spot is tried. Only a refusal at the fourth spot is a failure.
            platform::Log::Info("autoplay: press on " + button->Path() + " refused: " + *refused);
            if (attempt == 3) {
                Fail("cannot tap the building place " + button->Path() + ": " + *refused);
                return false;
            }
        }
        // Reached when the last spot could not be walked to. True means still trying, and a later
        // tick may start over.
        return true;
    }

    // Walks with the stick until within `arrive` of the point; false at the timeout, when the
    // way is blocked, or when a popup or scene change interrupts.
    bool WalkTo(glm::vec2 to, float arrive, double timeout, const SceneObject* destination = nullptr) {
        // Drops the path of the previous goal before the avoided areas change.
        follower.Clear();
        UpdateAvoid(destination);
        follower.SetGoal(to, arrive);
        double until = Now() + timeout;
        std::string scene = world.ActiveScene().Name();
        while (Now() < until && !world.HasQuit()) {
            // Checked before every move, because a popup or a new scene makes the old path
            // meaningless. Callers tell an interruption from a blocked way by looking at the
            // popups themselves.
            if (world.ActiveScene().Name() != scene || !OpenPopups().empty() || !HeroAlive()) return false;
            glm::vec2 stick = follower.Next(world, HeroAt());
            if (follower.Arrived()) {
                Idle(1);
                return true;
            }
            if (follower.Stalled()) return false;
            Move(stick, 2);
        }
        Idle(1);
        return false;
    }

    // The middle of a building's interaction area (its trigger sphere).
    std::optional<glm::vec2> AreaOf(const core::buildings::Building& b) {
        // The first trigger sphere counts, and its world centre may lie away from the building's
        // own position. Solid colliders are skipped, as the hero cannot stand inside them.
        for (auto& c : b.Object().GetComponents<platform::SphereCollider>())
            if (c && c->IsTrigger()) return XZ(c->WorldBounds().Center());
        return std::nullopt;
    }

    // Walks into a building's area and waits for its screen; false when nothing opened.
    bool Visit(const core::buildings::Building& b, const std::string& what) {
        auto area = AreaOf(b);
        if (!area) {
            Fail(what + " at " + b.Object().Path() + " has no trigger sphere to walk into");
            return false;
        }
        // In and out: an entry only counts after an exit.
        if (glm::length(HeroAt() - *area) < 2.5f) WalkTo(*area + glm::vec2(0, -4.0f), 0.6f, 8);
        // The result is ignored on purpose: when the screen opens on the way, WalkTo returns
        // false, and that is the success wanted here. Passing the building keeps its own area open
        // to the path.
        WalkTo(*area, 0.35f, 30, &b.Object());
        // Gives the screen up to 60 frames to appear after the hero has arrived.
        for (int i = 0; i < 30 && OpenPopups().empty(); ++i) Idle(2);
        return !OpenPopups().empty();
    }

    void WalkIntoCave() {
        auto cave = world.FindFirst<core::buildings::Cave>();
        if (!cave) {
            Fail("the village has no Cave building");
            return;
        }
        // The clock starts at the first attempt in this scene and is not restarted by later ones,
        // so repeated short tries still add up to the 90 s limit.
        if (caveAttemptSince < 0) caveAttemptSince = Now();
        if (Now() - caveAttemptSince > 90) {
            Fail("walked to the cave at " + cave->Object().Path() + " for 90 s but the dungeon list never opened");
            return;
        }
        if (!Visit(*cave, "the cave")) {
            // The area switches on a second after the village starts; try again.
            Idle(30);
        }
    }

    void VillageTick() {
        if (!TutorialDone()) {
            std::vector<Target> enemies = Enemies();
            if (!enemies.empty()) {
                // Only fighting and collecting here: village containers are left for the case
                // where the coins do not cover the house.
                ClearStep(kFight | kCollect);
                return;
            }
            if (!tutorialEnemiesReported) {
                tutorialEnemiesReported = true;
                Milestone("tutorial enemies defeated");
            }
            // The enemies' loot is picked up before the coins are counted, otherwise the house
            // could look too expensive.
            if (!Items().empty() && ClearStep(kCollect)) return;
            auto* house = HouseBuilder();
            if (house && !house->IsBuilded()) {
                if (Coins() >= house->Cost()) {
                    Build(*house);
                    return;
                }
                if (!Containers().empty() && ClearStep(kBreak | kCollect)) return;
                // Nothing is left to earn from and the price is still not met, so waiting would
                // not help.
                Fail("the house costs " + std::to_string(house->Cost()) + " coins; the tutorial enemies and village containers gave " +
                     std::to_string(Coins()));
                return;
            }
            if (house && !houseReported) {
                houseReported = true;
                Milestone("house standing");
            }
            // Without the stored tutorial mark the hero still goes to the cave. Once a warning
            // exists and a dungeon has been won, the code goes on below as if the tutorial were
            // over, so the rest of the goal is still played.
            if (warnings.empty() || dungeonsCleared == 0) {
                WalkIntoCave();
                return;
            }
        }
        ReportTutorialDone();
        if (goal == AutoplayGoal::Tutorial) {
            reached = true;
            return;
        }
        // The bag is read half a second after the scene starts; plans wait for it.
        if (Now() - sceneStart < 0.7) {
            Idle(6);
            return;
        }
        // The goals are tested before errands, so a finished run does not go shopping first.
        if (goal == AutoplayGoal::Dungeon && dungeonsCleared >= 1) {
            reached = true;
            return;
        }
        if (goal == AutoplayGoal::Chain && chainCleared >= kChainGoal) {
            reached = true;
            return;
        }
        if (goal == AutoplayGoal::Chain && StartErrand()) return;
        WalkIntoCave();
    }

    // ---------------------------------------------------------------- dungeon
    // Keeps the walker out of the areas that open screens or end the level (building doors, the
    // exit portal) unless one of them is where it is going.
    void UpdateAvoid(const SceneObject* destination) {
        std::vector<NavAvoid> areas;
        auto add = [&](const SceneObject& o) {
            // The destination is left out of the list, since the hero could not enter an area he
            // has to stay clear of.
            if (&o == destination) return;
            for (auto& c : o.GetComponents<platform::SphereCollider>())
                if (c && c->IsTrigger()) {
                    // The radius comes from the width of the bounds plus a margin: a sphere 4 m
                    // wide gives 2.0 + 0.25 = 2.25 m.
                    platform::Bounds b = c->WorldBounds();
                    areas.push_back({XZ(b.Center()), (b.max.x - b.min.x) * 0.5f + 0.25f});
                }
        };
        for (auto& b : world.FindAll<core::buildings::Building>())
            if (b) add(b->Object());
        for (auto& p : world.FindAll<core::dungeons::Portal>())
            if (p) add(p->Object());
        // The whole list is replaced, so calling this with no destination closes an area that an
        // earlier walk had opened.
        follower.SetAvoid(std::move(areas));
    }

    void DungeonTick() {
        // Nothing to do but let time pass until the losing screen appears; HandlePopups takes over
        // from there.
        if (!HeroAlive()) {
            Idle(10);
            return;
        }
        bool enemiesLeft = !Enemies().empty(), containersLeft = !Containers().empty();
        if (!enemiesLeft && !enemiesReported) {
            enemiesReported = true;
            Milestone("every enemy of " + DungeonLabel() + " is dead");
        }
        if (!containersLeft && !containersReported) {
            containersReported = true;
            Milestone("every container of " + DungeonLabel() + " is broken");
        }
        if (enemiesLeft || containersLeft) {
            // The wait for the portal has to start anew if something to fight or break turns up
            // again.
            waitingForChestSince = -1;
            ClearStep(kAll);
            // Enemies must all die for the exit; a container nobody can reach may stay.
            if (!onlyIgnoredLeft || enemiesLeft) return;
            // Enemies are all dead at this point. The text is the same on each pass, so Warn
            // prints it once while the tick goes on to the exit.
            Warn("a container of " + DungeonLabel() + " cannot be reached or hit; leaving it");
        }
        auto portal = world.FindFirst<core::dungeons::Portal>();
        if (!portal) {
            // While there is no portal, loot is collected. Items that can only be waited for do
            // not count as work, so the 25 s limit can run.
            if (ClearStep(kCollect) && !onlyIgnoredLeft) return;
            if (waitingForChestSince < 0) waitingForChestSince = Now();
            if (Now() - waitingForChestSince > 25) {
                Fail(DungeonLabel() + " is cleared but no exit portal appeared within 25 s");
                return;
            }
            Idle(10);
            return;
        }
        if (!portalReported) {
            portalReported = true;
            portalSeenAt = Now();
            Milestone("exit portal open");
        }
        // The chest's loot first: wait for it to land and pick it all up.
        if (ClearStep(kCollect) && !onlyIgnoredLeft) return;
        // Both waits must be over: 2 s since the portal opened and 1.5 s since the last item was
        // seen. Loot that is not yet collectable would otherwise be left behind.
        if (Now() - portalSeenAt < 2.0 || Now() - lastItemSeenAt < 1.5) {
            Idle(10);
            return;
        }
        Milestone("loot collected; walking into the portal");
        glm::vec2 at = XZ(portal->GetTransform().Position());
        // The trigger's centre is the better aim when there is one, because the portal reacts to
        // its area and not to its origin.
        for (auto& c : portal->Object().GetComponents<platform::SphereCollider>())
            if (c && c->IsTrigger()) at = XZ(c->WorldBounds().Center());
        // A walk cut short by a popup or a death is not a failure; the next tick deals with both.
        if (!WalkTo(at, 0.3f, 40, &portal->Object()) && OpenPopups().empty() && HeroAlive())
            Fail("could not walk into the exit portal at " + portal->Object().Path());
    }

    // ---------------------------------------------------------------- chain errands
    // Starts walking to a building whose screen has something worth doing; false when none.
    bool StartErrand();
    // Does the errand on an open screen and closes it; false when the screen is not an errand's.
    bool Errand(core::ui::Popup& popup);
    // `builder` is set for Build and `building` for the other kinds. Both are plain pointers into
    // the scene, so a plan is meant to be carried out at once.
    struct Plan {
        enum Kind { None, Build, Train, Shop, Craft, Equip } kind = None;
        core::buildings::Builder* builder = nullptr;
        const core::buildings::Building* building = nullptr;
        std::string what;
    };
    Plan currentErrand;
    Plan NextErrand();
    // The smithy's fee, from the craft screen (which lives hidden under the UI).
    int CraftFee() {
        // A missing manager or craft screen gives a fee of 0, and then the recipe alone decides
        // whether the smithy is worth a visit.
        auto ui = core::ui::UiManager::Instance;
        auto popup = ui ? ui->GetPopup(core::ui::TypePopup::Craft) : Ref<core::ui::Popup>();
        auto* craft = popup ? dynamic_cast<core::ui::CraftPopup*>(popup.Get()) : nullptr;
        return craft ? craft->CraftCost() : 0;
    }
    int Reserve();
    const core::buildings::Building* BuildingOf(const char* builderName, bool (*isKind)(const core::buildings::Building&));
    // The numbers are the bag ids of the two ingredients, in recipe order, and the weapon id of
    // the product.
    std::optional<std::tuple<int, int, int>> BestRecipe();
    std::optional<int> BetterWeaponEntry();
    std::optional<int> SellableEntry();
    int TapWhileClickable(const std::string& path, int times);
    // Filled at the first use by BestRecipe and kept for the rest of the run.
    std::vector<std::shared_ptr<core::items::BaseItemData>> recipes;
    std::string lastErrand;


    // ---------------------------------------------------------------- the loop
    void Fail(const std::string& why) {
        // The first reason is kept, since later ones tend to follow from it.
        if (failure.empty()) failure = why;
    }
    std::vector<std::string> warnings;
    void Warn(const std::string& what) {
        // Duplicates are found by their exact text. Returning early also keeps a repeated warning
        // from restarting the stuck clock in Milestone.
        if (std::find(warnings.begin(), warnings.end(), what) != warnings.end()) return;
        warnings.push_back(what);
        Milestone("warning: " + what);
    }

    void OnSceneChange() {
        std::string scene = world.ActiveScene().Name();
        if (scene == lastScene) return;
        lastScene = scene;
        sceneStart = Now();
        // The path, the ignored targets and the engagement all refer to the scene just left and
        // must not leak into the new one.
        follower.Clear();
        ignored.clear();
        engagement = Engagement{};
        enemiesReported = containersReported = portalReported = false;
        portalSeenAt = lastItemSeenAt = waitingForChestSince = caveAttemptSince = -1;
        if (Village())
            Milestone("in the village");
        else
            Milestone("entered " + DungeonLabel());
    }

    void Tick() {
        // The order of these checks matters: a failed load comes first, and a pending switch must
        // pass before the scene is read. The scene change is recorded before the hero or a popup
        // is looked at, so that their messages fall into the right scene.
        if (world.ContentFailed()) {
            Fail("a scene failed to load (bad content; the log names the file and field)");
            return;
        }
        if (world.SceneSwitchPending()) {
            Frames(1);
            return;
        }
        OnSceneChange();
        if (!Hero()) {
            Frames(1);
            return;
        }
        // An open screen comes before walking or fighting, because taps and the stick would
        // otherwise get in each other's way.
        if (HandlePopups()) return;
        if (Village())
            VillageTick();
        else
            DungeonTick();
    }

    int Run(AutoplayGoal g, double maxSimSeconds) {
        goal = g;
        lastProgress = Now();
        chainCleared = 0;
        out << "autoplay: goal " << GoalName(goal) << "\n" << std::flush;
        double stuckLimit = 300;
        while (!reached && failure.empty() && !world.HasQuit()) {
            // Compared with the world clock itself, so time that had passed before this call
            // counts too.
            if (Now() > maxSimSeconds) {
                Fail("out of time after " + Fixed1(Now()) + " s of play");
                break;
            }
            // The counts in the message show what the hero was still after when nothing happened
            // for that long.
            if (Now() - lastProgress > stuckLimit) {
                Fail("no progress for " + Fixed1(stuckLimit) + " s in " + world.ActiveScene().Name() + " (" +
                     std::to_string(Enemies().size()) + " enemies, " + std::to_string(Containers().size()) +
                     " containers, " + std::to_string(Items().size()) + " items left)");
                break;
            }
            Tick();
        }
        Hold({0, 0});
        // A goal reached without the stored tutorial mark is turned into a failure, and the first
        // warning is given as the reason if there is one.
        if (reached && !TutorialDone()) {
            reached = false;
            Fail("the tutorial was never marked done: " + (warnings.empty() ? std::string("stored \"Tutor\" is not 1") : warnings.front()));
        }
        if (reached) Milestone("goal reached: " + std::string(GoalName(goal)));
        // One line of JSON for a script to read. "stopped" remains for a run that ended with
        // neither goal nor failure, as when the world quits.
        Json summary{{"result", reached ? std::string("goal reached") : failure.empty() ? "stopped" : failure},
                     {"goal", GoalName(goal)},
                     {"dungeonsCleared", dungeonsCleared},
                     {"chainPosition", chainCleared},
                     {"coins", Coins()},
                     {"diamonds", Diamonds()},
                     {"deaths", deaths},
                     {"warnings", warnings},
                     {"simSeconds", Now()},
                     {"frames", Frame()}};
        out << summary.dump() << "\n" << std::flush;
        if (!reached) platform::Log::Error("autoplay: " + summary["result"].get<std::string>());
        // Shaped like a process exit code: 0 for a reached goal, 1 for everything else.
        return reached ? 0 : 1;
    }
};

// ---------------------------------------------------------------- chain errands

namespace {

// How good a weapon is for the bot: damage per second, with reach counted in (a bow strikes
// before the enemy arrives).
float WeaponValue(const core::weapons::PlayersWeaponManager& weapons, int weaponId) {
    for (auto& t : weapons.WeaponTemplates()) {
        if (!t) continue;
        // The id is read through reflection and may be missing or of another type, so the type is
        // checked before get, which would throw.
        Json id = platform::TypeRegistry::GetField(*t, "id");
        if (!id.is_number_integer() || id.get<int>() != weaponId) continue;
        // Damage 6 with a cooldown of 1.5 s gives 4, and 5.6 for a long-range weapon. The floor of
        // 0.1 s prevents a division by zero.
        float dps = t->Damage() / std::max(0.1f, t->AttackCooldown());
        return t->Type() == core::character::attacks::AttackTypes::LongRange ? dps * 1.4f : dps;
    }
    // Below any real weapon, so orbs lose when the best one is sought and come first when
    // something is to be sold.
    return -1;  // not a weapon the hero can hold (an orb)
}

}  // namespace

// The coins a planned upgrade still wants, so the shop does not spend them on diamonds.
int Autoplay::Impl::Reserve() {
    auto* hero = Hero();
    if (!hero || !hero->Vitality()) return 0;
    int level = hero->Vitality()->LevelHealth();
    // Health is trained up to level 5, so nothing is set aside for it from there on.
    int health = level < 5 ? core::shop::Shop::GetPriceHealth(level) : 0;
    int build = 0;
    for (auto& b : world.FindAll<core::buildings::Builder>())
        if (b && !b->IsBuilded() && (b->Name() == "Training" || b->Name() == "Shop")) build += b->Cost();
    // The cap keeps expensive plans from blocking the diamonds: 100 for health and 500 for
    // buildings reserve 400, not 600.
    return std::min(health + build, 400);
}

const core::buildings::Building* Autoplay::Impl::BuildingOf(const char* builderName, bool (*isKind)(const core::buildings::Building&)) {
    for (auto& b : world.FindAll<core::buildings::Builder>()) {
        // Takes the first active building under a finished builder of that name, whatever its
        // kind. `isKind` is used only in the search below.
        if (!b || b->Name() != builderName || !b->IsBuilded()) continue;
        for (auto& building : b->Object().GetComponentsInChildren<core::buildings::Building>())
            if (building && building->Object().ActiveInHierarchy()) return building.Get();
    }
    // For a building that stands in the scene without such a builder: the whole scene is searched,
    // this time by type.
    for (auto& building : world.FindAll<core::buildings::Building>())
        if (building && isKind(*building)) return building.Get();
    return nullptr;
}

// The best pair of bag entries a recipe turns into a better weapon, with the product's id.
std::optional<std::tuple<int, int, int>> Autoplay::Impl::BestRecipe() {
    auto* hero = Hero();
    auto weapons = hero ? hero->GetComponent<core::weapons::PlayersWeaponManager>() : Ref<core::weapons::PlayersWeaponManager>();
    auto inventory = hero ? hero->Inventory() : Ref<core::player::Inventory>();
    auto* content = world.GetContent();
    if (!weapons || !inventory || !content) return std::nullopt;
    if (recipes.empty()) recipes = content->LoadAll<core::items::BaseItemData>("Items/Base/");
    auto& bag = inventory->Items();
    float current = 0;
    for (auto& e : bag)
        if (e && e->isEquipped) current = std::max(current, WeaponValue(*weapons, e->weaponId));
    std::optional<std::tuple<int, int, int>> best;
    // The product must be more than 5% better: with a current value of 10 it has to exceed 10.5.
    // With no weapon equipped, any value above zero will do.
    float bestValue = current * 1.05f;
    for (auto& r : recipes) {
        // Only recipes with two ingredients are usable here, and two zeros mean there is no
        // recipe.
        if (!r || r->recipe.size() != 2 || (r->recipe[0] == 0 && r->recipe[1] == 0)) continue;
        float value = WeaponValue(*weapons, r->weaponId);
        if (value <= bestValue) continue;
        // Two different entries of the recipe's kinds.
        for (size_t i = 0; i < bag.size(); ++i)
            for (size_t j = 0; j < bag.size(); ++j) {
                // All ordered pairs are tried, so the order in the bag does not matter. One entry
                // cannot serve as both ingredients, which matters when a recipe wants two of the
                // same kind.
                if (i == j || !bag[i] || !bag[j]) continue;
                if (bag[i]->weaponId != r->recipe[0] || bag[j]->weaponId != r->recipe[1]) continue;
                // Bag ids are stored for the ingredients, not weapon ids, because the craft screen
                // has to select these very entries.
                best = std::make_tuple(bag[i]->id, bag[j]->id, r->weaponId);
                bestValue = value;
            }
    }
    return best;
}

// The unequipped bag entry that is a better weapon than the one in hand.
std::optional<int> Autoplay::Impl::BetterWeaponEntry() {
    auto* hero = Hero();
    auto weapons = hero ? hero->GetComponent<core::weapons::PlayersWeaponManager>() : Ref<core::weapons::PlayersWeaponManager>();
    auto inventory = hero ? hero->Inventory() : Ref<core::player::Inventory>();
    if (!weapons || !inventory) return std::nullopt;
    float current = 0;
    for (auto& e : inventory->Items())
        if (e && e->isEquipped) current = WeaponValue(*weapons, e->weaponId);
    std::optional<int> best;
    // The same 5% margin as in BestRecipe, so the hero is not sent home for two nearly equal
    // weapons.
    float bestValue = current * 1.05f;
    for (auto& e : inventory->Items()) {
        if (!e || e->isEquipped || e->IsOrb()) continue;
        float v = WeaponValue(*weapons, e->weaponId);
        if (v > bestValue) bestValue = v, best = e->id;
    }
    return best;
}

// Returns the first errand that can be paid for now, so the order of the blocks is the order of
// priority. Kind None means there is nothing worth doing.
Autoplay::Impl::Plan Autoplay::Impl::NextErrand() {
    Plan plan;
    auto* hero = Hero();
    if (!hero || !hero->Vitality() || !hero->Inventory()) return plan;
    int coins = Coins();
    // Buildings, most useful first: training (health), the shop (diamonds), the smithy, the home.
    for (const char* name : {"Training", "Shop", "Smithy", "Home"})
        for (auto& b : world.FindAll<core::buildings::Builder>()) {
            if (!b || b->Name() != name || b->IsBuilded() || coins < b->Cost()) continue;
            bool placeShown = false;
            // The building place must be visible, or Build would find no button and report a
            // failure.
            for (auto& button : b->Object().GetComponentsInChildren<core::buildings::BuildFakeButton>())
                placeShown |= button && button->Object().ActiveInHierarchy();
            if (!placeShown) continue;
            plan.kind = Plan::Build;
            plan.builder = b.Get();
            plan.what = "build " + b->Name();
            return plan;
        }
    int level = hero->Vitality()->LevelHealth();
    int bagSize = hero->Inventory()->MaxSize();
    bool bagFull = static_cast<int>(hero->Inventory()->Items().size()) >= bagSize;
    if (auto* training = BuildingOf("Training", [](const core::buildings::Building& b) {
            return dynamic_cast<const core::buildings::Training*>(&b) != nullptr;
        })) {
        bool health = level < 5 && coins >= core::shop::Shop::GetPriceHealth(level);
        // Asks for 60 coins beyond the price, so a larger bag does not take the last money. It is
        // considered only when the bag is full.
        bool bag = bagFull && bagSize < 5 && coins >= core::shop::Shop::GetPriceBag(bagSize) + 60;
        if (health || bag) {
            plan.kind = Plan::Train;
            plan.building = training;
            // Only the message depends on this choice. At the screen, Errand tries health first
            // and then the bag.
            plan.what = health ? "train health" : "train the bag";
            return plan;
        }
    }
    if (auto* smithy = BuildingOf("Smithy", [](const core::buildings::Building& b) {
            return dynamic_cast<const core::buildings::Craft*>(&b) != nullptr;
        })) {
        if (BestRecipe() && coins >= CraftFee()) {
            plan.kind = Plan::Craft;
            plan.building = smithy;
            plan.what = "craft";
            return plan;
        }
    }
    if (auto* home = BuildingOf("Home", [](const core::buildings::Building& b) {
            return dynamic_cast<const core::buildings::Home*>(&b) != nullptr;
        })) {
        if (BetterWeaponEntry()) {
            plan.kind = Plan::Equip;
            plan.building = home;
            plan.what = "equip a better weapon";
            return plan;
        }
    }
    if (auto* shop = BuildingOf("Shop", [](const core::buildings::Building& b) {
            return dynamic_cast<const core::buildings::Shop*>(&b) != nullptr;
        })) {
        auto dm = core::dungeons::DungeonManager::Instance;
        int missing = dm ? dm->Cost() - Diamonds() : 0;
        // A diamond costs 25 coins. With a cost of 15 and 11 diamonds in hand, 4 are missing, so
        // 100 coins are needed on top of the reserve.
        bool buy = missing > 0 && coins - Reserve() >= 25 * missing;
        bool sell = bagFull && SellableEntry().has_value();
        if (buy || sell) {
            plan.kind = Plan::Shop;
            plan.building = shop;
            plan.what = buy ? "buy " + std::to_string(missing) + " diamonds" : "sell a spare item";
            return plan;
        }
    }
    return plan;
}

// An unequipped entry worth less than the weapon in hand (orbs that no recipe wants first).
std::optional<int> Autoplay::Impl::SellableEntry() {
    auto* hero = Hero();
    auto weapons = hero ? hero->GetComponent<core::weapons::PlayersWeaponManager>() : Ref<core::weapons::PlayersWeaponManager>();
    auto inventory = hero ? hero->Inventory() : Ref<core::player::Inventory>();
    if (!weapons || !inventory) return std::nullopt;
    auto recipe = BestRecipe();
    std::optional<int> worst;
    float worstValue = 1e9f;
    for (auto& e : inventory->Items()) {
        if (!e || e->isEquipped) continue;
        // The ingredients of the planned recipe are kept, or selling them would undo the next
        // craft.
        if (recipe && (e->id == std::get<0>(*recipe) || e->id == std::get<1>(*recipe))) continue;
        float v = WeaponValue(*weapons, e->weaponId);
        // The lowest value wins, whatever the weapon in hand is worth. Orbs have -1 and therefore
        // go before weapons.
        if (v < worstValue) worstValue = v, worst = e->id;
    }
    return worst;
}

bool Autoplay::Impl::StartErrand() {
    if (errandBlock > 0) {
        --errandBlock;
        return false;
    }
    Plan plan = NextErrand();
    if (plan.kind == Plan::None) return false;
    // The same errand again without anything having changed is a loop: leave it for a while.
    std::string key = plan.what + "@" + std::to_string(Coins()) + "/" + std::to_string(Diamonds());
    // The key joins the errand with coins and diamonds, such as "craft@120/3". If neither has
    // changed since the last try, the errand had no effect, and the next 20 calls go to the cave
    // instead.
    if (key == lastErrand) {
        errandBlock = 20;
        return false;
    }
    lastErrand = key;
    currentErrand = plan;
    if (plan.kind == Plan::Build) {
        // Build reports through Fail, which would end the run. The old text is kept so that the
        // failure can be turned into a warning and taken back.
        std::string failureBefore = failure;
        if (!Build(*plan.builder) && failure != failureBefore) {
            // A place the bot cannot tap is not worth stopping the chain for.
            Warn(failure);
            failure = failureBefore;
        }
        // True even when the attempt failed, because the walk has changed the scene and the tick
        // should decide anew.
        return true;
    }
    // This only opens the screen. The work there is done on the next tick, when HandlePopups finds
    // the popup and calls Errand.
    if (!Visit(*plan.building, plan.what)) {
        Warn("walked into " + plan.building->Object().Path() + " to " + plan.what + " but no screen opened");
        errandBlock = 20;
    }
    return true;
}

// Taps a button of a screen while it is clickable, up to `times`; the number of taps made.
int Autoplay::Impl::TapWhileClickable(const std::string& path, int times) {
    int taps = 0;
    for (; taps < times; ++taps) {
        // Asked before each tap, since a purchase can use up the coins or reach the limit and
        // disable the button.
        Json clickable = Send(Json{{"cmd", "clickable"}, {"path", path}});
        if (!clickable.value("clickable", false)) break;
        if (Tap(path)) break;
        // One frame lets the screen bring its button up to date before the next question.
        Idle(1);
    }
    return taps;
}

// Decides by the popup's type, not by the plan that led here, so a screen opened by chance is used
// as well. What to do is worked out again from the present bag and coins.
bool Autoplay::Impl::Errand(core::ui::Popup& popup) {
    std::string kind = popup.TypeName();
    std::string base = popup.Object().Path();
    currentErrand = Plan{};
    if (kind == "TrainingPopup") {
        auto* hero = Hero();
        int before = hero && hero->Vitality() ? hero->Vitality()->LevelHealth() : 0;
        int bagBefore = hero && hero->Inventory() ? hero->Inventory()->MaxSize() : 0;
        // At most five taps; the button itself stops the loop earlier when coins or levels run
        // out.
        int health = TapWhileClickable(base + "._upgradePowerButton", 5);
        int bag = 0;
        // Read again after the health taps, because they may have spent the coins the bag would
        // need.
        if (hero && hero->Inventory() && hero->Inventory()->Items().size() >= static_cast<size_t>(hero->Inventory()->MaxSize()) &&
            Coins() >= core::shop::Shop::GetPriceBag(hero->Inventory()->MaxSize()))
            bag = TapWhileClickable(base + "._upgradeBagButton", 1);
        if (health && hero && hero->Vitality())
            Milestone("trained health: level " + std::to_string(before) + " -> " + std::to_string(hero->Vitality()->LevelHealth()));
        if (bag && hero && hero->Inventory())
            Milestone("trained the bag: " + std::to_string(bagBefore) + " -> " + std::to_string(hero->Inventory()->MaxSize()) +
                      " slots");
        ClosePopup(popup);
        return true;
    }
    if (kind == "ShopPopup") {
        // Sell a spare item when the bag is full, then buy the diamonds the next dungeon wants.
        auto* hero = Hero();
        if (auto sell = SellableEntry();
            sell && hero && hero->Inventory() &&
            hero->Inventory()->Items().size() >= static_cast<size_t>(hero->Inventory()->MaxSize())) {
            for (auto& row : popup.Object().GetComponentsInChildren<core::shop::ShopItem>()) {
                // The row is found by bag id, since two entries can have the same name.
                if (!row || !row->Object().ActiveInHierarchy() || row->itemId != *sell) continue;
                std::string name = row->item ? row->item->Name() : "item";
                if (!Tap(row->Object().Path() + "._sellBtn")) Milestone("sold " + name + " for 25 coins");
                break;
            }
        }
        // Counted after the sale, so the coins it brought can already pay for diamonds.
        auto dm = core::dungeons::DungeonManager::Instance;
        int missing = dm ? dm->Cost() - Diamonds() : 0;
        if (missing > 0 && Coins() - Reserve() >= 25 * missing) {
            // Each tap is counted as one diamond, so the number of taps made is also the number
            // reported.
            int bought = TapWhileClickable(base + "._buyDiamonds", missing);
            if (bought) Milestone("bought " + std::to_string(bought) + " diamonds for " + std::to_string(25 * bought) + " coins");
        }
        ClosePopup(popup);
        return true;
    }
    if (kind == "CraftPopup") {
        if (auto recipe = BestRecipe()) {
            auto [first, second, product] = *recipe;
            for (int entry : {first, second})
                for (auto& slot : popup.Object().GetComponentsInChildren<core::ui::CraftItem>()) {
                    // A slot already selected is left alone, so the tap cannot undo the selection.
                    if (!slot || !slot->item || slot->item->id != entry || slot->isSelected) continue;
                    Tap(slot->Object().Path() + "._selectBtn");
                    break;
                }
            int before = Coins();
            if (!Tap(base + "._craftBtn")) {
                Idle(2);
                auto* hero = Hero();
                auto weapons = hero ? hero->GetComponent<core::weapons::PlayersWeaponManager>()
                                    : Ref<core::weapons::PlayersWeaponManager>();
                // Null when no weapon is held, which equals no product id and so leads to the
                // warning.
                Json held = weapons && weapons->CurrentWeaponTemplate
                                ? platform::TypeRegistry::GetField(*weapons->CurrentWeaponTemplate, "id")
                                : Json();
                if (held == product)
                    Milestone("crafted weapon " + std::to_string(product) + " for " + std::to_string(before - Coins()) +
                              " coins, now in hand");
                else
                    Warn("crafting weapon " + std::to_string(product) + " at the smithy did not put it in hand");
            }
        }
        // The smithy closes with its own button field.
        std::string error;
        // The short spelling is tried first here; ClosePopup, with its search by button name, is
        // the fallback.
        if (!TapField(popup, {"_closeBtn", "_closeButton"}, error)) ClosePopup(popup);
        return true;
    }
    if (kind == "HomePopup") {
        if (auto entry = BetterWeaponEntry()) {
            for (auto& slot : popup.Object().GetComponentsInChildren<core::ui::HomeItem>()) {
                if (!slot || !slot->item || slot->item->id != *entry) continue;
                std::string name = slot->item->Name();
                // The slot's own button comes first, and the screen's equip button is tapped only
                // when that was refused. Either success leads to the milestone.
                if (!Tap(slot->Object().Path() + ".button") && !Tap(base + "._equipButton"))
                    Milestone("equipped " + name);
                break;
            }
        }
        ClosePopup(popup);
        return true;
    }
    // Not an errand screen: HandlePopups then closes it like any other popup.
    return false;
}

// ---------------------------------------------------------------- public

Autoplay::Autoplay(platform::World& world, Automation& automation, std::ostream& out)
    : _impl(std::make_unique<Impl>(world, automation, out)) {}

// Defined here and not in the class, because unique_ptr needs the complete Impl to destroy it.
Autoplay::~Autoplay() = default;

int Autoplay::Run(AutoplayGoal goal, double maxSimSeconds) { return _impl->Run(goal, maxSimSeconds); }

// Passing an empty function turns the timing off again and returns Frames to the step command.
void Autoplay::TimeFrames(std::function<void(double seconds)> onFrame) { _impl->frameTimer = std::move(onFrame); }

Json Autoplay::Task(const std::string& task, double timeoutSeconds) {
    // "fight" includes collecting, so the loot of the fallen is picked up as well. An unknown word
    // gives 0 and is answered with an error before any frame runs.
    unsigned skills = task == "fight"     ? Impl::kFight | Impl::kCollect
                      : task == "break"   ? Impl::kBreak
                      : task == "collect" ? Impl::kCollect
                      : task == "clear"   ? Impl::kAll
                                          : 0u;
    if (!skills) return Json{{"ok", false}, {"error", "unknown task \"" + task + "\" (fight, break, collect, clear)"}};
    Impl& b = *_impl;
    double until = b.Now() + timeoutSeconds;
    std::string scene = b.world.ActiveScene().Name();
    while (b.Now() < until && !b.world.HasQuit()) {
        // Tested before the hero, so that a scene change is reported as such and not as a missing
        // player.
        if (b.world.SceneSwitchPending() || b.world.ActiveScene().Name() != scene)
            return Json{{"ok", false}, {"error", task + ": the scene changed"}};
        if (!b.Hero()) return Json{{"ok", false}, {"error", task + ": no player in the scene"}};
        if (!b.HeroAlive()) {
            b.Hold({0, 0});
            return Json{{"ok", false}, {"error", task + ": the hero died"}, {"frame", b.Frame()}};
        }
        // Unlike Run, a task does not deal with popups: it stops and leaves the decision to the
        // script.
        if (!b.OpenPopups().empty()) {
            b.Hold({0, 0});
            return Json{{"ok", false}, {"error", task + ": a popup is open"}, {"frame", b.Frame()}};
        }
        // The hero was found alive just above, so false here means that no target of these skills
        // is left.
        if (!b.ClearStep(skills)) {
            b.Idle(1);
            return Json{{"ok", true}, {"frame", b.Frame()}};
        }
        if (b.onlyIgnoredLeft) {
            // What is left cannot be reached or hit (an item dropped into a wall): done with a
            // count, and the script's own checks say whether that matters.
            b.Hold({0, 0});
            // Counts only the kinds the task asked for; for "break" an item lying about is not
            // reported.
            size_t left = ((skills & Impl::kFight) ? b.Enemies().size() : 0) +
                          ((skills & Impl::kBreak) ? b.Containers().size() : 0) +
                          ((skills & Impl::kCollect) ? b.Items().size() : 0);
            return Json{{"ok", true}, {"frame", b.Frame()}, {"unreachable", left}};
        }
    }
    b.Hold({0, 0});
    return Json{{"ok", false}, {"error", task + " timed out"}, {"frame", b.Frame()}};
}

}  // namespace lootvale::app

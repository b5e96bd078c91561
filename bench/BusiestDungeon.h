#pragma once
// The busiest dungeon of the shipped content, and copies of the content in which that dungeon
// holds more enemies: the ones it has plus copies of its own enemy templates at free spots the
// hero can walk to. Shared by the benchmarks that play or draw it (header-only: each bench is one
// executable).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/Navigation.h"
#include "characters/Player.h"
#include "enemies/Enemy.h"
#include "platform/Content.h"
#include "platform/Settings.h"
#include "platform/World.h"
#include "platform/render/IconAtlas.h"

namespace lootvale::bench {

namespace fs = std::filesystem;

struct DungeonChoice {
    std::string scene;
    int enemies = 0;
};

inline std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A world over `content` with the dungeon loaded, the way a player enters it once the tutorial
// is done. `sturdyHero` gives the hero health for an hour of fighting, so a run plays the whole
// dungeon instead of ending at the first death; `heroShift` moves the hero's start across the ground.
inline std::unique_ptr<platform::World> OpenScene(const fs::path& content, const fs::path& data,
                                                  const std::string& scene, bool sturdyHero,
                                                  glm::vec2 heroShift = {0, 0}) {
    fs::remove_all(data);
    platform::WorldOptions options;
    options.contentDir = content;
    options.dataDir = data;
    options.seed = 7;
    options.wallClockStart = 1'800'000'000.0;
    auto world = std::make_unique<platform::World>(options);
    platform::render::InstallIconSizes(platform::render::IconAtlas::LoadSpecs(world->RequireContent()));
    world->GetSettings().SetInt("Tutor", 1);
    if (sturdyHero) world->GetSettings().SetInt("PlayerHealth", 1'000'000);
    world->LoadSceneNow(scene);
    if (heroShift != glm::vec2(0, 0))
        if (auto hero = world->FindFirst<core::player::Player>()) {
            platform::Transform& t = hero->GetTransform();
            t.SetPosition(t.Position() + glm::vec3(heroShift.x, 0, heroShift.y));
        }
    return world;
}

inline int LivingEnemies(platform::World& world) {
    int n = 0;
    for (auto& e : world.FindAll<core::enemies::Enemy>())
        if (e && !e->WasDisabled()) ++n;
    return n;
}

// Every dungeon of the build list (all but the village at index 0), loaded and counted.
inline DungeonChoice FindBusiestDungeon(const fs::path& content, const fs::path& scratch) {
    DungeonChoice best;
    platform::WorldOptions options;
    options.contentDir = content;
    std::vector<std::string> scenes;
    {
        platform::World probe(options);
        scenes = probe.RequireContent().BuildList();
    }
    for (size_t i = 1; i < scenes.size(); ++i) {
        auto world = OpenScene(content, scratch, scenes[i], false);
        int n = LivingEnemies(*world);
        std::printf("dungeon %s: %d enemies\n", scenes[i].c_str(), n);
        if (n > best.enemies) best = {scenes[i], n};
    }
    fs::remove_all(scratch);
    return best;
}

namespace detail {

// The scene's enemy entries ({"template": "Enemies/..."}) wherever they sit, in file order.
inline void CollectEnemyEntries(const nlohmann::json& node, std::vector<nlohmann::json>& out) {
    if (node.is_array()) {
        for (auto& n : node) CollectEnemyEntries(n, out);
        return;
    }
    if (!node.is_object()) return;
    if (auto t = node.find("template"); t != node.end() && t->is_string() && t->get<std::string>().starts_with("Enemies/"))
        out.push_back(node);
    if (auto c = node.find("children"); c != node.end()) CollectEnemyEntries(*c, out);
    if (auto o = node.find("objects"); o != node.end()) CollectEnemyEntries(*o, out);
}

}  // namespace detail

// Copies `source` to `root/content` and rewrites `scene` to hold `total` enemies. The copies go
// to the free, reachable spots furthest from every enemy already placed and from the hero's start
// (so they spread over the level), at least 5 m from the start. Empty path with `error` when
// the level has no room for that many.
inline fs::path MakeCrowdedContent(const fs::path& source, const fs::path& root, const std::string& scene, int total,
                                   std::string& error) {
    const fs::path content = root / "content";
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(source, content, fs::copy_options::recursive);
    const fs::path sceneFile = content / "scenes" / (scene + ".json");
    nlohmann::json spec = nlohmann::json::parse(ReadText(sceneFile), nullptr, true, true);
    std::vector<nlohmann::json> entries;
    detail::CollectEnemyEntries(spec, entries);
    if (entries.empty()) {
        error = scene + " has no enemy entries to copy";
        return {};
    }

    auto world = OpenScene(source, root / "probe", scene, false);
    float radius = 0.35f;
    platform::LayerMask mask;
    const platform::SceneObject* self = nullptr;
    app::Navigation::BodyOf(*world, radius, mask, self);
    glm::vec2 start{0, 0};
    if (self) start = {self->GetTransform().Position().x, self->GetTransform().Position().z};
    std::vector<glm::vec2> placed{start};
    glm::vec2 lo = start, hi = start;
    for (auto& e : world->FindAll<core::enemies::Enemy>()) {
        glm::vec3 p = e->GetTransform().Position();
        placed.push_back({p.x, p.z});
        lo = glm::min(lo, placed.back());
        hi = glm::max(hi, placed.back());
    }
    const int have = static_cast<int>(placed.size()) - 1;
    lo -= glm::vec2(2);
    hi += glm::vec2(2);
    // Spots a body a little wider than the hero's fits on, that the hero can walk to from its start.
    std::vector<glm::vec2> free;
    for (float x = lo.x; x <= hi.x; x += 1.0f)
        for (float z = lo.y; z <= hi.y; z += 1.0f) {
            glm::vec2 spot{x, z};
            if (glm::length(spot - start) < 5.0f) continue;
            app::NavPath path = app::Navigation::FindPath(*world, start, spot, radius * 1.6f, mask, self);
            if (!path.reachesGoal || path.points.empty() || glm::length(path.points.back() - spot) > 0.3f) continue;
            free.push_back(spot);
        }
    world.reset();
    fs::remove_all(root / "probe");

    nlohmann::json& objects = spec["objects"];
    for (int k = have; k < total; ++k) {
        // The free spot furthest from everything placed so far.
        float bestDistance = -1;
        size_t best = free.size();
        for (size_t i = 0; i < free.size(); ++i) {
            float d = 1e9f;
            for (auto& p : placed) d = std::min(d, glm::length(free[i] - p));
            if (d > bestDistance) bestDistance = d, best = i;
        }
        if (best == free.size() || bestDistance < 0.9f) {
            error = scene + " has room for " + std::to_string(k) + " enemies, not " + std::to_string(total);
            return {};
        }
        nlohmann::json copy = entries[static_cast<size_t>(k - have) % entries.size()];
        copy["name"] = copy.value("name", std::string("Enemy")) + "_copy" + std::to_string(k);
        copy["position"] = {free[best].x, 0, free[best].y};
        objects.push_back(copy);
        placed.push_back(free[best]);
        free.erase(free.begin() + static_cast<std::ptrdiff_t>(best));
    }
    std::ofstream(sceneFile, std::ios::binary | std::ios::trunc) << spec.dump(1);
    return content;
}

// The game logs as a headless run does (to its log file and standard error); thousands of lines
// would bury the benchmark's own output. While this lives, standard error goes to `file`; at the
// end the lines that say "[error]" or "[warning]" are repeated on standard output.
class StderrToFile {
public:
    explicit StderrToFile(const fs::path& file) : _file(file) {
        std::fflush(stderr);
        fs::create_directories(file.parent_path());
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return;
        _saved = ::dup(2);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrToFile() { Restore(); }
    StderrToFile(const StderrToFile&) = delete;
    StderrToFile& operator=(const StderrToFile&) = delete;

    void Restore() {
        if (_saved < 0) return;
        std::fflush(stderr);
        ::dup2(_saved, 2);
        ::close(_saved);
        _saved = -1;
        std::ifstream in(_file);
        std::string line;
        size_t lines = 0, shown = 0;
        while (std::getline(in, line)) {
            ++lines;
            if (line.find("[error]") == std::string::npos && line.find("[warning]") == std::string::npos) continue;
            if (++shown <= 20) std::printf("log: %s\n", line.c_str());
        }
        std::printf("the game logged %zu lines, %zu of them warnings or errors\n", lines, shown);
        std::fflush(stdout);
    }

private:
    fs::path _file;
    int _saved = -1;
};

inline double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

}  // namespace lootvale::bench

/*
 * Builds repeatable worlds and scratch folders for tests. The game's types are registered and the
 * shared random generator is seeded before the world is created from the same seed.
 */
#include "support/TestWorld.h"

#include <atomic>
#include <iterator>
#include <cmath>
#include <unistd.h>

#include "platform/Random.h"

namespace lootvale::testing {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    _path = std::filesystem::temp_directory_path() /
            ("lootvale-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears what an earlier process with the same id may have left, so the folder starts empty.
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
}

std::string ReadFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code does not throw on a failed removal, as a destructor must
    // not.
    std::filesystem::remove_all(_path, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& text) const {
    auto file = _path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

TestWorld::TestWorld(TestWorldOptions options) {
    game::RegisterGameTypes();
    platform::Random::Seed(options.seed);
    platform::WorldOptions w;
    w.contentDir = options.contentDir;
    w.dataDir = options.dataDir;
    w.seed = options.seed;
    w.wallClockStart = 1'800'000'000.0;  // fixed, so wall-clock rules are reproducible
    _world = std::make_unique<platform::World>(w);
}

// The small subtraction absorbs float error: a quotient of 30.00001 for half a second gives 30
// frames, not 31. A real fraction still rounds up: 0.51 s is 30.6 frames, so 31.
void TestWorld::StepSeconds(float seconds) { Step(static_cast<int>(std::ceil(seconds / kStep - 1e-4))); }

platform::SceneObject& TestWorld::Find(std::string_view path) {
    platform::SceneObject* o = _world->FindObject(path);
    if (!o) throw std::runtime_error("no object at " + std::string(path));
    return *o;
}

}  // namespace lootvale::testing

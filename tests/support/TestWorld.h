#pragma once
// A headless world for tests: fixed step of 1/60 s, a scratch data folder, optional content.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/GameModule.h"
#include "platform/Content.h"
#include "platform/World.h"

namespace lootvale::testing {

constexpr float kStep = 1.0f / 60.0f;

// The whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);

// A temporary folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return _path; }
    // Writes a file under the folder (creating folders), returns its full path.
    std::filesystem::path Write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path _path;
};

struct TestWorldOptions {
    std::filesystem::path contentDir;  // empty: none
    std::filesystem::path dataDir;     // empty: scratch
    uint64_t seed = 1;
};

class TestWorld {
public:
    explicit TestWorld(TestWorldOptions options = {});
    platform::World& World() { return *_world; }
    platform::World* operator->() { return _world.get(); }
    void Step(int frames = 1) { _world->Step(frames, kStep); }
    // Steps until `seconds` of game time have passed (rounded up to whole frames).
    void StepSeconds(float seconds);
    void LoadJson(const std::string& sceneJson) { _world->LoadSceneFromJson(sceneJson); }
    platform::SceneObject& Find(std::string_view path);

private:
    std::unique_ptr<platform::World> _world;
};

}  // namespace lootvale::testing

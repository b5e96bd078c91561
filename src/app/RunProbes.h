#pragma once
// Probes the reliability tools read from a running game (tools/crash_test.py, tools/soak.py).
//
// Commit trace (--commit-trace FILE): one line per event, each written with a single write(2)
// to a file opened for appending, so a process killed at any moment has lost no finished line:
//   O {"frame","settings":{key:value...},"bag":{...}}   what the game found at start-up
//   H {"batch","frame","coins","diamonds","set":{...},"del":[...]}   a batch of settings changes,
//        written just before it goes to the writer; the values are those it leaves stored
//   B {"batch"}   a commit of every batch up to this one is starting
//   S {"batch"}   that commit is on disk
//   L {"frame","scene"}   the first frame of a newly loaded scene (its bag reads the file soon after)
//   P {"text"}    a bag text about to be written (the write replaces the file atomically)
//   G {"frame","bag":{...}}   the bag file was replaced (seen at the start and end of each frame)
// where bag = {"id":[inode, mtime ns, ctime ns, size] or null, "text": the file's text or null}.
//
// Figures report (--report-every SECONDS): a line "report {...}" on standard output every that
// many seconds of game time and one at the end, with memory, open files and live engine objects.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace lootvale::platform {
class World;
}

namespace lootvale::app {

// Starts the commit trace; false with the reason in `error` when the file cannot be opened.
// Call it after the world is made and before its first frame. The trace lives as long as the world.
bool InstallCommitTrace(platform::World& world, const std::filesystem::path& file, std::string& error);

// Memory, open descriptors and live engine objects, right now.
nlohmann::json RunFigures(platform::World& world);

// Prints RunFigures as "report {...}" lines every `everySeconds` of game time; the returned
// object prints the last one when it goes away.
class FiguresReport {
public:
    FiguresReport(platform::World& world, double everySeconds, std::ostream& out);
    ~FiguresReport();
    FiguresReport(const FiguresReport&) = delete;
    FiguresReport& operator=(const FiguresReport&) = delete;
    void PrintNow(const char* when);

private:
    platform::World& _world;
    std::ostream& _out;
    std::shared_ptr<bool> _alive;
};

}  // namespace lootvale::app

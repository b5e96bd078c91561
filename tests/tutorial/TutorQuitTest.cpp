// The quit rule of an unfinished tutorial through the real binary: a termination signal and the
// automation interface's quit command both end the game normally, so both erase the stored
// settings while "Tutor" is not 1 and keep them once it is.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Settings.h"
#include "support/TestWorld.h"

namespace lootvale::core::tutor {
namespace {

using lootvale::testing::TempDir;
using Stored = std::vector<std::pair<std::string, int>>;

// Whether `pid` runs the game and the game has installed its SIGTERM handler (so the signal is
// a clean quit, not a kill). Until the exec the child has this process's dispositions, and SDL,
// once started here by a picture test, catches SIGTERM: a signal then would be lost.
bool ReadyForTerm(pid_t pid) {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec || !std::filesystem::equivalent(exe, LOOTVALE_BINARY, ec)) return false;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// Waits for the child to end by itself; kills it after `limit` so a broken quit fails the test
// instead of hanging it. The exit status, or -1 when it had to be killed.
int WaitForExit(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

enum class Ending { Signal, AutomationQuit };

// Runs the game headless on a village holding only the tutorial manager and ends it as asked.
// Returns the exit status (-1 when it did not end and was killed).
int RunAndEnd(const TempDir& content, const TempDir& data, Ending ending) {
    int input[2];
    if (pipe(input) != 0) return -1;
    const std::string contentDir = (content.Path() / "content").string();
    const std::string dataDir = data.Path().string();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], 0);
        close(input[0]);
        close(input[1]);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        if (ending == Ending::AutomationQuit)
            execl(LOOTVALE_BINARY, "lootvale", "--headless", "--automation", "--content", contentDir.c_str(),
                  "--data-dir", dataDir.c_str(), static_cast<char*>(nullptr));
        else
            execl(LOOTVALE_BINARY, "lootvale", "--headless", "--content", contentDir.c_str(), "--data-dir",
                  dataDir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    if (ending == Ending::AutomationQuit) {
        const std::string quit = "{\"cmd\": \"quit\"}\n";
        (void)!write(input[1], quit.data(), quit.size());
    } else {
        // Waits for the child process to reach its signal handling, not for game time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ReadyForTerm(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        kill(pid, SIGTERM);
    }
    const int status = WaitForExit(pid, std::chrono::seconds(20));
    close(input[1]);
    return status;
}

TEST(TutorQuitTest, ATerminationSignalAndTheAutomationQuitBothApplyTheRule) {
    TempDir content;
    content.Write("content/build.json", R"({"scenes": ["Village"]})");
    content.Write("content/scenes/Village.json", R"({"objects": [{"name": "Tutorial", "components": [{"type": "TutorManager"}]}]})");
    struct Case {
        Ending ending;
        int tutor;
        bool kept;
    } cases[] = {
        {Ending::Signal, 0, false},
        {Ending::Signal, 1, true},
        {Ending::AutomationQuit, 2, false},  // only 1 means done
        {Ending::AutomationQuit, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.ending == Ending::Signal ? "SIGTERM" : "automation quit") << ", Tutor "
                                          << c.tutor);
        TempDir data;
        const Stored seeded{{"Smithy", 1}, {"Tutor", c.tutor}, {"_coins", 40}};
        {
            platform::Settings settings(data.Path() / "settings.db");
            for (auto& [key, value] : seeded) settings.SetInt(key, value);
            ASSERT_TRUE(settings.Flush());
        }
        EXPECT_EQ(RunAndEnd(content, data, c.ending), 0);
        platform::Settings settings(data.Path() / "settings.db");
        EXPECT_EQ(settings.All(), c.kept ? seeded : Stored{});
    }
}

}  // namespace
}  // namespace lootvale::core::tutor

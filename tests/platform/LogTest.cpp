#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

std::vector<std::string> FileLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The message part of a file line: what follows the "[time] [level] " prefix.
std::string MessageOf(const std::string& line) {
    size_t first = line.find("] [");
    size_t end = first == std::string::npos ? std::string::npos : line.find("] ", first + 3);
    return end == std::string::npos ? std::string() : line.substr(end + 2);
}

// Configure replaces the process-wide logger; every test puts the previous one back.
class LogFileTest : public ::testing::Test {
protected:
    void TearDown() override { spdlog::set_default_logger(_previous); }
    std::shared_ptr<spdlog::logger> _previous = spdlog::default_logger();
    testing::TempDir _dir;
};

TEST_F(LogFileTest, GameLinesReachTheFileVerbatimBehindATimeAndLevelPrefix) {
    Log::Configure(_dir.Path().string(), false);
    // Texts the game writes, including characters that a format string would treat specially.
    Log::Info("Try spend diamonds");
    Log::Warning("shop: {no} price for \"Axe\" 100%");
    Log::Error("files: cannot read JsonData.json: it is a directory");

    auto lines = FileLines(_dir.Path() / Log::kFileName);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(MessageOf(lines[0]), "Try spend diamonds");
    EXPECT_NE(lines[0].find("[info]"), std::string::npos) << lines[0];
    EXPECT_EQ(MessageOf(lines[1]), "shop: {no} price for \"Axe\" 100%");
    EXPECT_NE(lines[1].find("[warning]"), std::string::npos) << lines[1];
    EXPECT_EQ(MessageOf(lines[2]), "files: cannot read JsonData.json: it is a directory");
    EXPECT_EQ(lines[0].front(), '[') << "each line starts with its time";
}

TEST_F(LogFileTest, VerboseAddsDebugLinesToTheFileAndTheCapture) {
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        testing::TempDir dir;
        Log::Configure(dir.Path().string(), verbose);
        LogCapture capture;  // after Configure: it joins the logger that is current now
        Log::Debug("content folder: somewhere");
        Log::Info("Open dungeon");

        auto lines = FileLines(dir.Path() / Log::kFileName);
        std::vector<std::string> messages;
        for (auto& l : lines) messages.push_back(MessageOf(l));
        std::vector<std::string> want = verbose ? std::vector<std::string>{"content folder: somewhere", "Open dungeon"}
                                                : std::vector<std::string>{"Open dungeon"};
        EXPECT_EQ(messages, want);
        EXPECT_EQ(capture.Contains("content folder: somewhere"), verbose);
        EXPECT_TRUE(capture.Contains("Open dungeon"));
    }
}

TEST_F(LogFileTest, CaptureSurvivesReconfiguringAndKeepsRecording) {
    LogCapture capture;
    Log::Configure(_dir.Path().string(), false);
    Log::Info("Init");
    EXPECT_TRUE(capture.Contains("Init"));
}

TEST_F(LogFileTest, AnUnusableLogFolderFallsBackToStandardErrorWithAnError) {
    // A file where the folder should be: the log cannot go there, and says so.
    auto blocker = _dir.Write("blocked", "not a folder");
    LogCapture capture;
    Log::Configure(blocker.string(), false);
    EXPECT_TRUE(capture.ContainsSubstring("Cannot open the log file in " + blocker.string()));
    Log::Info("Load progress");
    EXPECT_TRUE(capture.Contains("Load progress")) << "logging goes on";
}

}  // namespace
}  // namespace lootvale::platform

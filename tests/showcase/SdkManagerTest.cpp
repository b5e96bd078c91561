/*
 * Tests how level starts and ends are timed and reported to two sinks: the analytics queue and the
 * publisher's file of JSON lines. A test loads a village scene carrying the SDK object, calls
 * start and end on the shared instance, and steps the world by fixed amounts between them, so the
 * expected play time is plain arithmetic. Results are then read back from both files and from the
 * log. Other tests go through scene changes, where a second SDK object arrives and the first must
 * carry on with its timer, and through a quit, a missing publisher bridge and a file left by an
 * earlier run.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "platform/Analytics.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PublisherBridge.h"
#include "showcase/SdkManager.h"
#include "support/TestWorld.h"

namespace lootvale {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::Analytics;
using platform::AnalyticsEvent;
using platform::LogCapture;
using platform::ProgressionStatus;
using platform::VelmoraIntegration;

// The village carries the SDK object, so every return to it brings a later copy.
constexpr const char* kSdkObject =
    R"({"objects":[{"name":"Sdk","components":[{"type":"SdkManager"},{"type":"VelmoraIntegration"}]}]})";

std::filesystem::path Content() {
    // Static, so one folder serves all worlds of the process and stays until exit. The files are
    // written again with the same content on each call.
    static lootvale::testing::TempDir dir;
    dir.Write("content/build.json", R"({"scenes":["Village","Dungeon_1","BareVillage"]})");
    dir.Write("content/scenes/Village.json", kSdkObject);
    dir.Write("content/scenes/Dungeon_1.json", R"({"objects":[{"name":"Ground"}]})");
    dir.Write("content/scenes/BareVillage.json",
              R"({"objects":[{"name":"Sdk","components":[{"type":"SdkManager"}]}]})");
    return dir.Path() / "content";
}

lootvale::testing::TestWorldOptions WithContent() {
    lootvale::testing::TestWorldOptions options;
    options.contentDir = Content();
    return options;
}

// Runs `action` inside the next frame (before its per-frame steps), as the game's own calls run.
void InNextFrame(lootvale::testing::TestWorld& w, float step, std::function<void()> action) {
    auto pending = std::make_shared<std::function<void()>>(std::move(action));
    // The system stays registered after this frame, so the exchange empties the stored action
    // before running it, and later frames find nothing to call. The shared pointer keeps that
    // emptied state common to every copy of the lambda.
    w->AddSystem(platform::FramePhase::Input, [pending](platform::World&) {
        if (*pending) std::exchange(*pending, nullptr)();
    });
    w->Step(1, step);
}

class SdkManagerTest : public ::testing::Test {
protected:
    SdkManager& Sdk() {
        // The instance is static, not tied to the fixture's world, so this also finds the manager
        // of a world created inside a test.
        SdkManager* sdk = SdkManager::Instance.Get();
        // A gtest ASSERT cannot be used in a function that returns a value; the exception fails
        // the test instead of dereferencing null.
        if (!sdk) throw std::runtime_error("no SdkManager instance");
        return *sdk;
    }
    fs::path DataDir() { return w->GetFiles().DataDir(); }
    std::vector<AnalyticsEvent> Queue() {
        // Flushed first, because the events are read back from the file and not from memory.
        EXPECT_TRUE(w->Service<Analytics>().Flush());
        auto queue = Analytics::ReadQueue(DataDir() / Analytics::kFileName);
        EXPECT_EQ(queue.error, "");
        return queue.events;
    }
    std::vector<AnalyticsEvent> Ends() {
        std::vector<AnalyticsEvent> ends;
        for (auto& e : Queue())
            if (e.status != ProgressionStatus::Start) ends.push_back(e);
        return ends;
    }
    std::vector<json> Publisher() {
        std::vector<json> lines;
        std::istringstream in(lootvale::testing::ReadFileBytes(DataDir() / VelmoraIntegration::kFileName));
        // A malformed line makes the parser throw, so each reader of this list also checks that
        // every line is complete JSON.
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }
    std::vector<json> PublisherFinished() {
        std::vector<json> out;
        for (auto& line : Publisher())
            if (line["event"] == "level_finished") out.push_back(line);
        return out;
    }
    size_t FinishLogs() {
        size_t n = 0;
        // Adds 1 for each line that begins with the prefix; searching backwards from position 0
        // can match only at the start.
        for (const auto& line : log.Lines()) n += line.text.rfind("LEVEL FINISH: ", 0) == 0;
        return n;
    }

    // Declared before the world, so it is already capturing when the world is built and is still
    // there while the world is destroyed.
    LogCapture log;
    lootvale::testing::TestWorld w{WithContent()};
};

// The time is reported in two forms: analytics gets whole seconds, 61.5 becoming 62, while the log
// keeps 61.5. The publisher's lines carry the result but are not checked for a time.
TEST_F(SdkManagerTest, DungeonWonAfter61AndAHalfSecondsReportsPlayTime62) {
    w->LoadSceneNow("Village");
    Sdk().LevelStart(2);
    w->Step(123, 0.5f);  // exactly 61.5 s of game time
    Sdk().LevelEnd(2, true);

    const auto queue = Queue();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].status, ProgressionStatus::Start);
    EXPECT_EQ(queue[0].progression01, "Level_2");
    EXPECT_EQ(queue[0].progression02, "") << "a start carries one name";
    EXPECT_EQ(queue[1].status, ProgressionStatus::Complete);
    EXPECT_EQ(queue[1].progression01, "Level_2");
    EXPECT_EQ(queue[1].progression02, "PlayTime_62");

    const auto publisher = Publisher();
    ASSERT_EQ(publisher.size(), 2u);
    EXPECT_EQ(publisher[0]["event"], "level_start");
    EXPECT_EQ(publisher[0]["level_id"], "Level_2");
    EXPECT_EQ(publisher[0]["measureFPS"], true);
    EXPECT_EQ(publisher[0]["skin"], "");
    EXPECT_EQ(publisher[0]["gameType"], "");
    EXPECT_EQ(publisher[1]["event"], "level_finished");
    EXPECT_EQ(publisher[1]["level_id"], "Level_2");
    EXPECT_EQ(publisher[1]["result"], "win");
    EXPECT_EQ(publisher[1]["reason"], "");
    EXPECT_EQ(publisher[1]["enemy"], "");
    EXPECT_EQ(publisher[1]["gameType"], "");

    EXPECT_TRUE(log.Contains("LEVEL START: 2"));
    EXPECT_TRUE(log.Contains("LEVEL FINISH: 2 in 61.5 second with result WIN"));
}

TEST_F(SdkManagerTest, PlayTimeRoundsHalfToEvenAndLogsTheUnroundedTime) {
    struct Case {
        float seconds;
        const char* playTime;
        const char* logged;
    };
    const Case cases[] = {
        {0.4f, "PlayTime_0", "0.4"},       {0.5f, "PlayTime_0", "0.5"},    {0.6f, "PlayTime_1", "0.6"},
        {1.5f, "PlayTime_2", "1.5"},       {2.5f, "PlayTime_2", "2.5"},    {2.4999f, "PlayTime_2", "2.4999"},
        {3.5f, "PlayTime_4", "3.5"},       {61.5f, "PlayTime_62", "61.5"}, {0.0f, "PlayTime_0", "0"},
        {100.5f, "PlayTime_100", "100.5"},
    };
    w->LoadSceneNow("Village");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Without this, a message from an earlier row could satisfy the log check.
        log.Clear();
        Sdk().LevelStart(1);
        // The whole duration passes in a single frame, so no rounding error builds up and the
        // logged number matches the row's text.
        w->Step(1, c.seconds);
        Sdk().LevelEnd(1, false);
        ASSERT_FALSE(Ends().empty());
        // All rows share one world and one queue, which keeps growing, so the newest end is the
        // one to check. The fresh start at the top of each row sets the timer back to zero.
        EXPECT_EQ(Ends().back().progression02, c.playTime);
        EXPECT_TRUE(log.Contains(std::string("LEVEL FINISH: 1 in ") + c.logged + " second with result LOSE"))
            << (log.Lines().empty() ? "" : log.Lines().back().text);
    }
}

TEST_F(SdkManagerTest, EveryWayOutOfADungeonReportsExactlyOneEnd) {
    struct Case {
        const char* way;
        bool isWin;
        ProgressionStatus status;
        const char* result;
    };
    // The win screen and the lose screen report when they open; the back-to-village popup reports a
    // loss; each then goes back to the village, whose own SDK object is a later copy.
    const Case cases[] = {
        {"WinScreen", true, ProgressionStatus::Complete, "win"},
        {"LoseScreen", false, ProgressionStatus::Fail, "lose"},
        {"BackToVillage", false, ProgressionStatus::Fail, "lose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // A log for each case, so that the count of exactly one finish message is not mixed with
        // those of earlier cases.
        LogCapture caseLog;
        // The fixture's own world loads no scene in this test, so the shared instance comes from
        // this one.
        lootvale::testing::TestWorld world(WithContent());
        world->LoadSceneNow("Village");
        // As the dungeon manager does: the scene is requested, then the start reported.
        InNextFrame(world, 0.5f, [&] {
            world->LoadScene("Dungeon_1");
            Sdk().LevelStart(3);
        });
        // The start is reported before the timer's step of its frame, so that frame counts too: 1
        // + 19 frames of 0.5 s make 10 s.
        world->Step(19, 0.5f);
        ASSERT_EQ(world->ActiveScene().Name(), "Dungeon_1");
        InNextFrame(world, 0.5f, [&] {
            // The end also comes before the timer's step, so this frame adds nothing and the time
            // stays at 10 s.
            Sdk().LevelEnd(3, c.isWin);
            world->LoadScene("Village");
        });
        // Thirty more seconds in the village give the returning SDK object or a timer left running
        // the chance to send a second end or change the time.
        world->Step(60, 0.5f);
        ASSERT_EQ(world->ActiveScene().Name(), "Village");
        ASSERT_EQ(world->FindAll<SdkManager>().size(), 1u);

        ASSERT_TRUE(world->Service<Analytics>().Flush());
        auto queue = Analytics::ReadQueue(world->GetFiles().DataDir() / Analytics::kFileName).events;
        ASSERT_EQ(queue.size(), 2u) << "one start, one end";
        EXPECT_EQ(queue[1].status, c.status);
        EXPECT_EQ(queue[1].progression01, "Level_3");
        EXPECT_EQ(queue[1].progression02, "PlayTime_10");

        std::istringstream in(lootvale::testing::ReadFileBytes(world->GetFiles().DataDir() / VelmoraIntegration::kFileName));
        std::vector<json> finished;
        for (std::string line; std::getline(in, line);)
            if (auto j = json::parse(line); j["event"] == "level_finished") finished.push_back(j);
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0]["result"], c.result);

        EXPECT_EQ(caseLog.Count(std::string("LEVEL FINISH: 3 in 10 second with result ") +
                                (c.isWin ? "WIN" : "LOSE")),
                  1u);
        EXPECT_FALSE(Sdk().TimerEnabled());
        EXPECT_EQ(Sdk().PlayTime(), 10.0f) << "the stopped timer keeps its time through the village";
    }
}

// Quitting must not be turned into a loss: no end may appear in the analytics queue, the
// publisher's file or the log. The start reported earlier is not part of these checks.
TEST_F(SdkManagerTest, QuitDuringALevelSendsNothing) {
    w->LoadSceneNow("Village");
    Sdk().LevelStart(1);
    w->Step(10, 0.5f);
    w->Quit();
    EXPECT_TRUE(Ends().empty());
    EXPECT_TRUE(PublisherFinished().empty());
    EXPECT_EQ(FinishLogs(), 0u);
}

// An end stops the timer but does not clear it, and a start clears it even while it is running.
// Ends are not matched with starts, so each call is reported, repeated or not.
TEST_F(SdkManagerTest, SecondEndRepeatsTheTimeAndSecondStartRestartsFromZero) {
    w->LoadSceneNow("Village");
    Sdk().LevelStart(1);
    w->Step(10, 0.5f);
    Sdk().LevelEnd(1, true);
    w->Step(4, 0.5f);  // stopped: no time is added
    Sdk().LevelEnd(1, false);
    EXPECT_TRUE(log.Contains("LEVEL FINISH: 1 in 5 second with result WIN"));
    EXPECT_TRUE(log.Contains("LEVEL FINISH: 1 in 5 second with result LOSE"));

    Sdk().LevelStart(2);
    w->Step(6, 0.5f);
    // Drops the 3 s already counted. Then 6 frames of 0.5 s at half speed give 1.5 s; without the
    // reset the log would read 4.5.
    Sdk().LevelStart(2);
    w->SetTimeScale(0.5f);  // the timer runs on scaled game time
    w->Step(6, 0.5f);
    Sdk().LevelEnd(2, true);
    EXPECT_TRUE(log.Contains("LEVEL FINISH: 2 in 1.5 second with result WIN"));

    const auto ends = Ends();
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[0].progression02, "PlayTime_5");
    EXPECT_EQ(ends[1].progression02, "PlayTime_5");
    EXPECT_EQ(ends[1].status, ProgressionStatus::Fail);
    EXPECT_EQ(ends[2].progression02, "PlayTime_2");
    // Three starts and three ends: one start and two ends for level 1, then two starts and one end
    // for level 2.
    EXPECT_EQ(Publisher().size(), 6u) << "one line per call";
}

// The first SDK object survives scene changes, and a copy brought by a later scene has to go
// without touching the shared instances, the running timer or the analytics service.
TEST_F(SdkManagerTest, LaterCopyIsDestroyedAndTheFirstKeepsTiming) {
    struct Case {
        const char* how;
        bool inFrame;
    };
    // The game switches scenes at the end of a frame; automation loads them between frames.
    const Case cases[] = {{"SwitchAtEndOfFrame", true}, {"LoadedBetweenFrames", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        lootvale::testing::TestWorld world(WithContent());
        world->LoadSceneNow("Village");
        // Kept as a plain address so that identity can be compared after the reload: the survivor
        // must be this very object, not an equal one.
        SdkManager* first = &Sdk();
        VelmoraIntegration* firstBridge = VelmoraIntegration::Instance.Get();
        ASSERT_NE(firstBridge, nullptr);
        first->LevelStart(1);
        world->Step(4, 0.5f);

        // Back in a scene with its own copy.
        if (c.inFrame)
            InNextFrame(world, 0.5f, [&] { world->LoadScene("Village"); });
        else
            world->LoadScene("Village");
        // Two frames give the new scene time to settle and add 1 s. Switching inside a frame took
        // one more frame, so the totals are 2 + 0.5 + 1 = 3.5 s against 2 + 1 = 3 s.
        world->Step(2, 0.5f);
        auto managers = world->FindAll<SdkManager>();
        ASSERT_EQ(managers.size(), 1u);
        EXPECT_EQ(managers[0].Get(), first);
        EXPECT_EQ(SdkManager::Instance.Get(), first);
        EXPECT_EQ(VelmoraIntegration::Instance.Get(), firstBridge);
        EXPECT_EQ(world->FindAll<VelmoraIntegration>().size(), 1u);
        EXPECT_TRUE(first->TimerEnabled());
        EXPECT_FLOAT_EQ(first->PlayTime(), c.inFrame ? 3.5f : 3.0f);
        // Removing the copy must not shut down the analytics service that the first object still
        // uses.
        EXPECT_TRUE(world->Service<Analytics>().IsInitialized());

        first->LevelEnd(1, true);
        ASSERT_TRUE(world->Service<Analytics>().Flush());
        auto queue = Analytics::ReadQueue(world->GetFiles().DataDir() / Analytics::kFileName).events;
        ASSERT_EQ(queue.size(), 2u);
        // 3.5 s rounds to the even 4, and 3 s stays 3.
        EXPECT_EQ(queue[1].progression02, c.inFrame ? "PlayTime_4" : "PlayTime_3");
        EXPECT_EQ(firstBridge->LinesWritten(), 2) << "the copy's bridge receives nothing";
    }
}

// The bridge is optional: with none in the scene, analytics and the log still get both the start
// and the end.
TEST_F(SdkManagerTest, WithoutABridgeOnlyTheBridgeCallsAreSkipped) {
    w->LoadSceneNow("BareVillage");
    // Makes sure that no bridge is left from an earlier world, which would make the checks below
    // meaningless.
    ASSERT_EQ(VelmoraIntegration::Instance.Get(), nullptr);
    Sdk().LevelStart(4);
    w->Step(2, 0.5f);
    Sdk().LevelEnd(4, false);

    EXPECT_EQ(Queue().size(), 2u);
    EXPECT_TRUE(log.Contains("LEVEL START: 4"));
    EXPECT_TRUE(log.Contains("LEVEL FINISH: 4 in 1 second with result LOSE"));
    // The file must not even be created, so an absent bridge leaves no empty file behind.
    EXPECT_FALSE(fs::exists(DataDir() / VelmoraIntegration::kFileName));
}

// Stands outside the fixture because the data folder has to be filled before the world that uses
// it is built.
TEST(PublisherFileTest, AppendsOneLinePerEventAfterWhatWasThere) {
    lootvale::testing::TempDir dir;
    // A line a crash cut short, left by an earlier run.
    const std::string old = "{\"event\":\"level_start\",\"level_id\":\"Level_1\"}\n{\"ev";
    dir.Write(VelmoraIntegration::kFileName, old);
    lootvale::testing::TestWorldOptions options = WithContent();
    // Points the world at the prepared folder. The folder is declared before the world, so it is
    // removed only after the world is gone.
    options.dataDir = dir.Path();
    lootvale::testing::TestWorld w(options);
    w->LoadSceneNow("Village");
    SdkManager::Instance->LevelStart(1);
    SdkManager::Instance->LevelEnd(1, false);

    const std::string text = lootvale::testing::ReadFileBytes(dir.Path() / VelmoraIntegration::kFileName);
    // The unfinished line gets a newline before anything is added; otherwise the first new event
    // would be joined to it and both would be unreadable.
    ASSERT_EQ(text.rfind(old + "\n", 0), 0u) << "the old lines are kept, the cut one closed off";
    // Skips the old text and that added newline, since the cut line is not valid JSON and would
    // make the parser throw.
    std::istringstream in(text.substr(old.size() + 1));
    std::vector<json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "level_start");
    EXPECT_EQ(lines[1]["event"], "level_finished");
    EXPECT_EQ(lines[1]["result"], "lose");
    EXPECT_EQ(text.back(), '\n');
    // Counts what this run wrote, leaving out the lines that were already in the file.
    EXPECT_EQ(VelmoraIntegration::Instance->LinesWritten(), 2);
}

}  // namespace
}  // namespace lootvale

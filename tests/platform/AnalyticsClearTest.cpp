// Emptying the analytics queue when the player starts over: stored and waiting events go, later
// ones are kept as usual; a queue whose client never started is removed from the disk.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Analytics.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

namespace fs = std::filesystem;
using lootvale::testing::TempDir;

TEST(AnalyticsClearTest, ClearForgetsStoredAndWaitingEventsAndLaterOnesAreKept) {
    TempDir dir;
    const fs::path file = dir.Path() / Analytics::kFileName;
    {
        Analytics analytics(file);
        analytics.Initialize();
        ASSERT_TRUE(analytics.AddProgressionEvent(ProgressionStatus::Start, "Level_1"));
        ASSERT_TRUE(analytics.Flush());
        // One stored, one still on its way to the writer.
        ASSERT_TRUE(analytics.AddProgressionEvent(ProgressionStatus::Fail, "Level_1", "PlayTime_3"));
        EXPECT_TRUE(analytics.Clear());
        EXPECT_TRUE(Analytics::ReadQueue(file).events.empty());

        ASSERT_TRUE(analytics.AddProgressionEvent(ProgressionStatus::Start, "Level_2"));
        ASSERT_TRUE(analytics.Flush());
    }
    auto queue = Analytics::ReadQueue(file);
    ASSERT_EQ(queue.events.size(), 1u);
    EXPECT_EQ(queue.events[0].progression01, "Level_2");
}

TEST(AnalyticsClearTest, ClearBeforeTheClientStartsRemovesTheStoredQueue) {
    TempDir dir;
    const fs::path file = dir.Path() / Analytics::kFileName;
    {
        Analytics earlier(file);
        earlier.Initialize();
        ASSERT_TRUE(earlier.AddProgressionEvent(ProgressionStatus::Start, "Level_1"));
    }
    ASSERT_EQ(Analytics::ReadQueue(file).events.size(), 1u);
    Analytics analytics(file);
    EXPECT_TRUE(analytics.Clear());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(Analytics::ReadQueue(file).exists);
    // Nothing there is fine too.
    EXPECT_TRUE(analytics.Clear());
}

}  // namespace
}  // namespace lootvale::platform

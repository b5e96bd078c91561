// The autoplay bot's frame timing for benchmarks: each frame it steps is reported once, and only
// while a timer is set.

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "app/Automation.h"
#include "app/Autoplay.h"
#include "platform/Settings.h"
#include "support/TestWorld.h"

namespace lootvale::app {
namespace {

TEST(AutoplayTimingTest, EveryFrameTheBotStepsIsTimedOnceWhileATimerIsSet) {
    testing::TestWorldOptions o;
    o.contentDir = LOOTVALE_SOURCE_CONTENT;
    testing::TestWorld w(o);
    w->GetSettings().SetInt("Tutor", 1);
    w->LoadSceneNow("GoblinWarren");
    std::ostringstream out;
    Automation automation(w.World());
    Autoplay bot(w.World(), automation, out);

    std::vector<double> seconds;
    bot.TimeFrames([&](double s) { seconds.push_back(s); });
    uint64_t before = w->Clock().frameCount;
    bot.Task("fight", 1.0);
    uint64_t stepped = w->Clock().frameCount - before;
    ASSERT_GT(stepped, 0u);
    EXPECT_EQ(seconds.size(), stepped);
    for (double s : seconds) EXPECT_GT(s, 0.0);

    bot.TimeFrames({});
    size_t timed = seconds.size();
    before = w->Clock().frameCount;
    bot.Task("fight", 0.5);
    EXPECT_GT(w->Clock().frameCount, before);
    EXPECT_EQ(seconds.size(), timed);
}

}  // namespace
}  // namespace lootvale::app

/*
 * Checks how a list tells its listeners that its count has changed: changes are gathered, and a
 * poll passes on the latest count if it differs from the one last reported. The fixture has a test
 * world poll the list and a handler record the counts, so its tests change the list first, step
 * the world next and read the record last. The manual tests need no world and poll by hand, and
 * they also cover removal, bounds and iteration.
 */
#include <gtest/gtest.h>

#include "platform/ReactiveList.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

using lootvale::testing::TestWorld;

class Holder : public Component {
public:
    ReactiveList<int> list;
};

class ReactiveListTest : public ::testing::Test {
protected:
    void SetUp() override {
        holder = &w->CreateObject("Holder").AddComponent<Holder>();
        holder->list.PollEachFrame(w.World());
        // The holder is also the owner of this handler, so the recording ends when the holder is
        // destroyed.
        holder->list.OnCountChanged(holder, [this](int n) { reports.push_back(n); });
    }
    TestWorld w;
    Holder* holder = nullptr;
    std::vector<int> reports;
};

struct FrameCase {
    const char* name;
    std::vector<std::function<void(ReactiveList<int>&)>> frames;  // changes made during each frame
    std::vector<int> reports;
};

TEST_F(ReactiveListTest, ReportsTheLatestCountAtMostOncePerFrame) {
    auto add = [](int n) { return [n](ReactiveList<int>& l) { for (int i = 0; i < n; ++i) l.Add(i); }; };
    auto nothing = [](ReactiveList<int>&) {};
    // What counts is the total at the end of each frame. Adding 1, adding 2 and clearing gives 1,
    // 3, 0, while swapping one of two elements ends at 2 again and adds no second report.
    const FrameCase cases[] = {
        {"ThreeAddsInOneFrame", {add(3)}, {3}},
        {"AddThenRemoveSaysNothing", {[](ReactiveList<int>& l) { l.Add(7); l.Remove(7); }}, {}},
        {"QuietFramesSayNothing", {add(1), nothing, nothing}, {1}},
        {"EachChangedFrameReports", {add(1), add(2), [](ReactiveList<int>& l) { l.Clear(); }}, {1, 3, 0}},
        {"BackToTheReportedCount", {add(2), [](ReactiveList<int>& l) { l.RemoveAt(0); l.Add(9); }}, {2}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one list, so its count goes back to 0 and a step uses up that report
        // before recording starts.
        holder->list.Clear();
        w.Step();
        reports.clear();
        for (auto& change : c.frames) {
            change(holder->list);
            w.Step();
        }
        EXPECT_EQ(reports, c.reports);
    }
}

TEST_F(ReactiveListTest, HandlerThatChangesTheListIsReportedNextFrame) {
    // The test for 1 ends the chain: the report of 2 adds nothing more.
    holder->list.OnCountChanged(holder, [this](int n) {
        if (n == 1) holder->list.Add(2);
    });
    holder->list.Add(1);
    w.Step();
    EXPECT_EQ(reports, std::vector<int>{1});
    w.Step();
    EXPECT_EQ(reports, (std::vector<int>{1, 2}));
}

TEST_F(ReactiveListTest, HandlerGoesWithItsOwnerAndPollingWithTheList) {
    SceneObject& screen = w->CreateObject("Screen");
    Holder& other = screen.AddComponent<Holder>();
    int seen = 0;
    // This handler's owner sits on another object than the list, so destroying the screen must
    // drop it while the fixture's handler stays.
    holder->list.OnCountChanged(&other, [&](int) { ++seen; });
    w->Destroy(screen);
    holder->list.Add(1);
    w.Step();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(reports, std::vector<int>{1});
    // The list goes with its component; the world system must not touch it afterwards.
    w->Destroy(holder->Object());
    w.Step(2);
}

TEST(ReactiveListManual, PollByTheOwner) {
    ReactiveList<std::string> list;
    std::vector<int> reports;
    Connection c = list.ConnectCountChanged([&](int n) { reports.push_back(n); });
    list.Add("a");
    list.Add("b");
    list.Poll();
    list.Poll();
    EXPECT_EQ(reports, std::vector<int>{2});
    EXPECT_EQ(list.LastReportedCount(), 2);
    c.Disconnect();
    list.Add("c");
    list.Poll();
    EXPECT_EQ(reports, std::vector<int>{2});
}

TEST(ReactiveListManual, ElementAccessIsChecked) {
    ReactiveList<int> list;
    list.Add(4);
    list.Add(5);
    list.Add(4);
    EXPECT_TRUE(list.Remove(4));  // the first one
    EXPECT_FALSE(list.Remove(8));
    EXPECT_EQ(list.Items(), (std::vector<int>{5, 4}));
    EXPECT_THROW(list.RemoveAt(2), std::out_of_range);
    EXPECT_THROW((void)list[2], std::out_of_range);
    EXPECT_EQ(list.Count(), 2);
    // The list is now 5, 4; writing 6 at index 1 makes the sum 5 + 6 = 11.
    list[1] = 6;
    int sum = 0;
    for (int v : list) sum += v;
    EXPECT_EQ(sum, 11);
}

}  // namespace
}  // namespace lootvale::platform

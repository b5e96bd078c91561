/*
 * Drives ObjectsHandler through a spy subclass that writes its reports to one shared journal, so a
 * test can compare what was reported and in which order. A typical test loads a JSON scene whose
 * last object is the scanner, clears the journal, moves or changes objects, steps the world by one
 * scan period and compares the entries. Loading already runs a first scan, so entries from it are
 * present unless the test clears them. TempItems and FoundItems are then read to check what the
 * handler still remembers.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "combat/ObjectsHandler.h"
#include "platform/Collider.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace lootvale::core::object_handler {
namespace {

using lootvale::testing::TestWorld;
using platform::Collider;
using platform::Ref;

// The list is static and outlives each TestWorld, so SetUp has to empty it before a test.
// Otherwise entries from an earlier test in the same process would show up in the comparison.
std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// A removal can be reported after the object has been destroyed. The Ref then tests false and
// there is no object left to ask for a name, hence the fixed text.
std::string NameOf(const Ref<Collider>& c) { return c ? c->Object().Name() : std::string("<gone>"); }

// Records every report, and the end of its own creation step.
class ScanSpy : public ObjectsHandler {
public:
    void OnCreate() override {
        // The base step must come first: it starts the listener and runs the first scan, so
        // reports from that scan land in the journal before "created".
        ObjectsHandler::OnCreate();
        Journal().push_back("created");
    }
    using ObjectsHandler::CheckObjects;

protected:
    void ObjectAdded(const Ref<Collider>& item) override {
        ObjectsHandler::ObjectAdded(item);
        Journal().push_back("+" + NameOf(item));
    }
    void ObjectRemoved(const Ref<Collider>& item) override {
        ObjectsHandler::ObjectRemoved(item);
        Journal().push_back("-" + NameOf(item));
    }
};

// A handler whose creation step does not start the listener.
class IdleHandler : public ObjectsHandler {
public:
    // Skipping the base step keeps the listener unstarted, the state the misuse test needs for
    // "Listener not started!".
    void OnCreate() override {}
};

// Scanner at the origin on layer 1, radius 2, one scan every 0.5 s. It comes last: colliders
// join the collision world in their enabled step, so its first scan sees only objects before it.
std::string Scene(const std::string& objects) {
    // The scanner follows the given text directly, so a non-empty argument must end with a comma,
    // as Ball's result does.
    return R"({"objects": [)" + objects + R"(
        {"name": "Scanner", "layer": 1, "components": [{"type": "ScanSpy", "_handleRadius": 2, "_objectsMask": 1,
          "_listenFrequency": 0.5, "_isListen": true}]}]})";
}

// The ball lies at height 0. With the scanner's radius of 2, a ball at x = 1 is within reach and
// one at x = 10 is not.
std::string Ball(const char* name, float x, float z = 0) {
    return std::string(R"({"name": ")") + name + R"(", "position": [)" + std::to_string(x) + ", 0, " +
           std::to_string(z) + R"(], "components": [{"type": "SphereCollider", "_radius": 0.25}]}, )";
}

class ObjectsHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scenes name components by these strings, so both types must be registered before
        // LoadJson is called.
        platform::TypeRegistry::Component<ScanSpy, ObjectsHandler>("ScanSpy");
        platform::TypeRegistry::Component<IdleHandler, ObjectsHandler>("IdleHandler");
        Journal().clear();
    }
    // Dereferences the lookup without a check, so a scene containing "Scanner" must be loaded
    // first.
    ScanSpy& Spy() { return *w.Find("Scanner").GetComponent<ScanSpy>(); }
    void Place(const char* name, glm::vec3 p) { w.Find(name).GetTransform().SetPosition(p); }
    // Runs exactly one more scan (the period is 0.5 s = 30 frames).
    void NextScan() { w.Step(30); }

    TestWorld w;
};

TEST_F(ObjectsHandlerTest, FirstScanRunsInsideTheCreationStep) {
    w.LoadJson(Scene(Ball("A", 1)));
    // The subclass's own creation step ends after the first report.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"+A", "created"}));
    ASSERT_EQ(Spy().TempItems().size(), 1u);
}

TEST_F(ObjectsHandlerTest, EnteringAndLeavingAreEachReportedOnce) {
    w.LoadJson(Scene(Ball("A", 10)));
    // At x = 10 the ball is out of reach, so neither the creation scan nor this one reports it and
    // the journal starts with "created".
    NextScan();
    Place("A", {1, 0, 0});
    // Four scans instead of one show that an object which stays inside is not reported again; the
    // loop below does the same for one that stays outside.
    for (int i = 0; i < 4; ++i) NextScan();
    Place("A", {10, 0, 0});
    for (int i = 0; i < 4; ++i) NextScan();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"created", "+A", "-A"}));
    EXPECT_TRUE(Spy().TempItems().empty());
}

TEST_F(ObjectsHandlerTest, AdditionsBeforeRemovalsAndEveryLeaverReported) {
    w.LoadJson(Scene(Ball("A", 1) + Ball("B", -1) + Ball("C", 10) + Ball("D", 11)));
    // Drops "+A", "+B" and "created" from loading, leaving just the reports of the scan under
    // test.
    Journal().clear();
    // Both known objects leave and two new ones arrive before the same scan.
    Place("A", {10, 0, 10});
    Place("B", {-10, 0, 10});
    Place("C", {0, 0, 1});
    Place("D", {0, 0, -1});
    NextScan();
    // Additions come first even though the test moved the leavers first. A and B are now about
    // 14.1 from the origin, C and D exactly 1.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"+C", "+D", "-A", "-B"}));
    ASSERT_EQ(Spy().TempItems().size(), 2u);
    EXPECT_EQ(NameOf(Spy().TempItems()[0]), "C");
    EXPECT_EQ(NameOf(Spy().TempItems()[1]), "D");
}

struct GoneCase {
    // Becomes the suffix of the generated test name, so it must be unique and contain no spaces.
    const char* name;
    // Takes the world as well as the object because destruction goes through the world. It is a
    // plain function pointer, so the lambdas in the table cannot capture anything.
    void (*makeGone)(platform::World&, platform::SceneObject&);
    // The exact journal entry expected. A destroyed object can no longer give its name, so that
    // case expects "-<gone>".
    const char* reported;
};

class ObjectsHandlerGone : public ObjectsHandlerTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(ObjectsHandlerGone, NoLongerFoundIsReportedAsRemovedAtTheNextScan) {
    w.LoadJson(Scene(Ball("A", 1)));
    Journal().clear();
    GetParam().makeGone(w.World(), w.Find("A"));
    w.Step(1);  // a destruction takes effect at the end of the frame
    EXPECT_TRUE(Journal().empty()) << "reported before the next scan";
    NextScan();
    EXPECT_EQ(Journal(), (std::vector<std::string>{GetParam().reported}));
    EXPECT_TRUE(Spy().TempItems().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ObjectsHandlerGone,
    ::testing::Values(
        GoneCase{"Deactivated", [](platform::World&, platform::SceneObject& o) { o.SetActive(false); }, "-A"},
        GoneCase{"ColliderDisabled",
                 [](platform::World&, platform::SceneObject& o) { o.GetComponent<Collider>()->SetEnabled(false); }, "-A"},
        GoneCase{"Destroyed", [](platform::World& w, platform::SceneObject& o) { w.Destroy(o); }, "-<gone>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectsHandlerTest, ChangedRadiusAppliesAtTheNextScan) {
    // The ball's nearest point is 3 - 0.25 = 2.75 from the origin: outside radius 2, inside radius
    // 4.
    w.LoadJson(Scene(Ball("A", 3)));
    Journal().clear();
    Spy().SetHandleRadius(4);
    // Setting the radius does not scan by itself; the change shows up with the next periodic scan.
    EXPECT_TRUE(Journal().empty());
    NextScan();
    Spy().SetHandleRadius(2);
    NextScan();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"+A", "-A"}));
}

TEST_F(ObjectsHandlerTest, AreaCentreIsAnUnrotatedOffset) {
    // Area centre (0, 1, 0) on a scanner at (5, 0, 5) turned and scaled: the scan sits at (5, 1, 5).
    w.LoadJson(R"({"objects": [
        {"name": "Above", "position": [5, 1.5, 5], "components": [{"type": "SphereCollider", "_radius": 0.1}]},
        {"name": "Turned", "position": [5, 0, 6], "components": [{"type": "SphereCollider", "_radius": 0.1}]},
        {"name": "Scanner", "layer": 1, "position": [5, 0, 5], "rotation": [90, 0, 30], "scale": 3,
         "components": [{"type": "SphereCollider", "_center": [0, 1, 0], "_isTrigger": true},
                        {"type": "ScanSpy", "_handleArea": ".", "_handleRadius": 0.5, "_objectsMask": 1,
                         "_listenFrequency": 0.5, "_isListen": true}]}]})");
    EXPECT_EQ(Spy().ScanCenter(), glm::vec3(5, 1, 5));
    // "Above" has its centre 0.5 from the scan point and is found. "Turned" is about 1.41 away and
    // must stay unreported, as must the scanner's own collider.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"+Above", "created"}));
}

TEST_F(ObjectsHandlerTest, StopForgetsSilentlyAndLeavesThirtyEmptyEntries) {
    w.LoadJson(Scene(Ball("A", 1) + Ball("B", -1)));
    Journal().clear();
    Spy().StopListener();
    EXPECT_TRUE(Spy().TempItems().empty());
    // A stop leaves 30 entries in the found list, so its size says nothing about how many objects
    // were hit.
    ASSERT_EQ(Spy().FoundItems().size(), 30u);
    // A Ref to a destroyed object also tests false, so the id is checked to show that the entry
    // itself is empty.
    for (const auto& c : Spy().FoundItems()) EXPECT_FALSE(c.Id().index);
    // Had the handler still remembered A, moving it out of reach would produce "-A" in one of the
    // next scans.
    Place("A", {10, 0, 0});
    for (int i = 0; i < 3; ++i) NextScan();
    EXPECT_TRUE(Journal().empty()) << "no scan, and no removal, after a stop";
}

TEST_F(ObjectsHandlerTest, ProtocolMisuseThrowsFixedMessages) {
    w.LoadJson(Scene(R"({"name": "Idle", "components": [{"type": "IdleHandler"}]}, )"));
    // Returns the text of a std::logic_error, or "no error" if the call returns normally. An
    // exception of another type passes through and fails the test.
    auto message = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const std::logic_error& e) {
            return e.what();
        }
        return "no error";
    };
    auto& idle = *w.Find("Idle").GetComponent<IdleHandler>();
    EXPECT_EQ(message([&] { idle.StopListener(); }), "Listener not started!");
    EXPECT_EQ(message([&] { Spy().StartListener(); }), "Listener already started!");
    Spy().StopListener();
    EXPECT_EQ(message([&] { Spy().StartListener(); }), "Listener already started!") << "a stopped listener stays used";
}

TEST_F(ObjectsHandlerTest, NotListeningScansReportNothingAndKeepTheLists) {
    w.LoadJson(Scene(Ball("A", 1)));
    Journal().clear();
    platform::LoadContext ctx;
    // Clears the flag by its field name without calling StopListener, so the lists are not reset
    // the way a stop resets them.
    platform::TypeRegistry::SetField(Spy(), "_isListen", false, ctx);
    Place("A", {10, 0, 0});
    NextScan();
    EXPECT_TRUE(Journal().empty());
    // A is already out of reach, yet it stays listed because a scan that is not listening changes
    // nothing.
    EXPECT_EQ(Spy().TempItems().size(), 1u);
    EXPECT_EQ(Spy().FoundItems().size(), 1u);
}

}  // namespace
}  // namespace lootvale::core::object_handler

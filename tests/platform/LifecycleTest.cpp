/*
 * Checks when components get their callbacks: on load, activation, disabling, resting,
 * destruction, scene changes and quitting. Spy components append a line to one shared Journal for
 * each callback; tests build objects from JSON or by code, advance frames with Step, and mostly
 * compare the journal with the full expected sequence, so an extra, missing or reordered callback
 * fails. The journal outlives a test, so SetUp empties it, and some tests clear it again after
 * loading to look only at what follows.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Content.h"
#include "platform/Reflection.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;

std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// Records the order of its callbacks under its tag.
class Spy : public Component {
public:
    // Read anew at each callback, so a tag changed after creation shows only in later entries.
    std::string tag = "spy";
    void OnCreate() override { Journal().push_back(tag + ".create"); }
    void OnEnable() override { Journal().push_back(tag + ".enable"); }
    void OnFirstFrame() override { Journal().push_back(tag + ".first"); }
    void OnUpdate() override { Journal().push_back(tag + ".update"); }
    void OnAfterUpdate() override { Journal().push_back(tag + ".after"); }
    void OnDisable() override { Journal().push_back(tag + ".disable"); }
    void OnDestroy() override { Journal().push_back(tag + ".destroy"); }
    void OnQuit() override { Journal().push_back(tag + ".quit"); }
};

void RegisterSpy() { TypeRegistry::Component<Spy>("Spy").Field("tag", &Spy::tag); }

class LifecycleTest : public ::testing::Test {
protected:
    // gtest calls this after the fixture's constructor and before the test body, so Spy is
    // registered before any JSON names it.
    void SetUp() override {
        RegisterSpy();
        Journal().clear();
    }
};

struct LoadCase {
    const char* name;
    const char* objects;
    std::vector<std::string> expected;  // through the first frame
};

class LifecycleOnLoad : public LifecycleTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LifecycleOnLoad, StepsRunInOrder) {
    TempDir dir;
    dir.Write("Resources/T.json", R"({"template": {"name": "T", "components": [{"type": "Spy", "tag": "t1"}],
        "children": [{"name": "C", "components": [{"type": "Spy", "tag": "t2"}]}]}})");
    TestWorld w({.contentDir = dir.Path()});
    std::string scene = std::string(R"({"objects": )") + GetParam().objects + "}";
    w.LoadJson(scene);
    // The template case starts from an empty scene. Its two markers bracket Instantiate and show
    // that creation and enabling finish inside the call, while OnFirstFrame waits for the Step
    // below.
    if (std::string(GetParam().name) == "FromTemplate") {
        auto t = w->RequireContent().LoadTemplate("T");
        Journal().push_back("--instantiate");
        w->Instantiate(*t);
        Journal().push_back("--returned");
    }
    w.Step();
    EXPECT_EQ(Journal(), GetParam().expected);
}

// Loading gives create and enable as a pair per component; the frame then runs each phase over all
// components before the next phase begins. The first row reads a1.create, not spy.create, which
// proves the tag was set before OnCreate. In InactiveObjectWaits the component on an inactive
// object gets nothing at all, whereas a disabled component on an active object is still created,
// but neither enabled nor stepped.
INSTANTIATE_TEST_SUITE_P(
    Table, LifecycleOnLoad,
    ::testing::Values(
        LoadCase{"FieldsSetBeforeAnyCreation",
                 R"([{"name": "A", "components": [{"type": "Spy", "tag": "a1"}, {"type": "Spy", "tag": "a2"}]},
                     {"name": "B", "components": [{"type": "Spy", "tag": "b"}]}])",
                 {"a1.create", "a1.enable", "a2.create", "a2.enable", "b.create", "b.enable", "a1.first", "a2.first",
                  "b.first", "a1.update", "a2.update", "b.update", "a1.after", "a2.after", "b.after"}},
        LoadCase{"InactiveObjectWaits",
                 R"([{"name": "A", "active": false, "components": [{"type": "Spy", "tag": "a"}]},
                     {"name": "B", "components": [{"type": "Spy", "tag": "b", "enabled": false}]}])",
                 {"b.create"}},
        LoadCase{"ChildAfterParent",
                 R"([{"name": "P", "components": [{"type": "Spy", "tag": "p"}],
                      "children": [{"name": "C", "components": [{"type": "Spy", "tag": "c"}]}]}])",
                 {"p.create", "p.enable", "c.create", "c.enable", "p.first", "c.first", "p.update", "c.update",
                  "p.after", "c.after"}},
        LoadCase{"FromTemplate", R"([])",
                 {"--instantiate", "t1.create", "t1.enable", "t2.create", "t2.enable", "--returned", "t1.first",
                  "t2.first", "t1.update", "t2.update", "t1.after", "t2.after"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(LifecycleTest, DeactivationDisablesAndReactivationDoesNotCreateAgain) {
    TestWorld w;
    w.LoadJson(R"({"objects": [{"name": "A", "components": [{"type": "Spy", "tag": "a"}]}]})");
    w.Step();
    // Drops the create, enable and first-frame entries, so a second a.create or a.first would
    // stand out below.
    Journal().clear();
    auto& a = w.Find("A");
    a.SetActive(false);
    w.Step();
    a.SetActive(true);
    w.Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.disable", "a.enable", "a.update", "a.after"}));
}

TEST_F(LifecycleTest, FirstActivationOfInactiveObjectCreatesIt) {
    TestWorld w;
    w.LoadJson(R"({"objects": [{"name": "A", "active": false, "components": [{"type": "Spy", "tag": "a"}]}]})");
    w.Step();
    w.Find("A").SetActive(true);
    // No Step lies between the activation and this check: both callbacks run inside SetActive.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.create", "a.enable"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredChildrenFirst) {
    TestWorld w;
    w.LoadJson(R"({"objects": [{"name": "P", "components": [{"type": "Spy", "tag": "p"}],
        "children": [{"name": "C", "components": [{"type": "Spy", "tag": "c"}]}]}]})");
    w.Step();
    Journal().clear();
    // Destroyed from inside a frame: the object finishes the frame.
    struct Killer : Component {
        Ref<SceneObject> victim;
        void OnUpdate() override {
            if (auto* v = victim.Get()) {
                GetWorld().Destroy(*v);
                Journal().push_back(std::string("killed, still there: ") + (victim ? "yes" : "no"));
            }
        }
    };
    // Added after P and C, so its update follows theirs, which puts the "killed" line after
    // c.update.
    auto& k = w->CreateObject("K").AddComponent<Killer>();
    k.victim = Ref<SceneObject>(&w.Find("P"));
    Ref<SceneObject> handle = k.victim;
    w.Step();  // Killer's first frame is this one
    // Destroy leaves P alive for the rest of the frame: P and C still get their after step, and
    // then the child is disabled and destroyed before its parent.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"p.update", "c.update", "killed, still there: yes", "p.after",
                                                   "c.after", "c.disable", "c.destroy", "p.disable", "p.destroy"}));
    EXPECT_FALSE(handle);
    EXPECT_EQ(w->FindObject("P"), nullptr);
}

TEST_F(LifecycleTest, ADestroyedTreeGivesBackEveryHandleItHeld) {
    TestWorld w;
    w.Step();
    const size_t before = HandleTable::Live();
    w.LoadJson(R"({"objects": [{"name": "P", "components": [{"type": "Spy", "tag": "p"}],
        "children": [{"name": "C", "components": [{"type": "Spy", "tag": "c"}]}]}]})");
    w.Step();
    EXPECT_GE(HandleTable::Live(), before + 4);  // two objects and two spies at least
    w->Destroy(w.Find("P"));
    w.Step();
    // Exactly equal, not just lower: a single handle left behind by P or C fails this.
    EXPECT_EQ(HandleTable::Live(), before);
}

TEST_F(LifecycleTest, QuitReachesEveryCreatedComponentOnce) {
    TestWorld w;
    w.LoadJson(R"({"objects": [{"name": "A", "components": [{"type": "Spy", "tag": "a"}]},
        {"name": "B", "active": false, "components": [{"type": "Spy", "tag": "b"}]}]})");
    Journal().clear();
    w->Quit();
    w->Quit();
    // The second Quit adds nothing, and b is missing because its object was inactive and so its
    // component was never created.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.quit"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrameSteps) {
    TestWorld w;
    auto& o = w->CreateObject("O");
    auto& s = o.AddComponent<Spy>();
    // Switched off before its first frame. OnFirstFrame is put off, not lost: after two idle
    // frames it comes in the first one that finds the component enabled.
    s.SetEnabled(false);
    w.Step(2);
    s.SetEnabled(true);
    w.Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"spy.create", "spy.enable", "spy.disable", "spy.enable", "spy.first",
                                                   "spy.update", "spy.after"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    TestWorld w;
    struct Adder : Component {
        bool added = false;
        void OnUpdate() override {
            // The test runs two frames; without this guard the second would add another Spy.
            if (added) return;
            added = true;
            // AddComponent runs OnCreate and OnEnable before it returns, hence under the default
            // tag. The new component joins no phase of the current frame, not even the after
            // phase.
            Object().AddComponent<Spy>().tag = "late";
            Journal().push_back("added");
        }
    };
    w->CreateObject("O").AddComponent<Adder>();
    w.Step(2);
    // The new component was created with tag "spy" (tag set after AddComponent returned).
    EXPECT_EQ(Journal(), (std::vector<std::string>{"spy.create", "spy.enable", "added", "late.first", "late.update",
                                                   "late.after"}));
}

// Rests after each step it takes; Poke wakes it.
class Napper : public Component {
public:
    int steps = 0;
    void OnUpdate() override {
        ++steps;
        RestUpdates();
    }
    void Poke() { WakeUpdates(); }
};

TEST_F(LifecycleTest, ARestingComponentStepsOnlyWhenWoken) {
    TestWorld w;
    auto& o = w->CreateObject("O");
    auto& napper = o.AddComponent<Napper>();
    auto& spy = o.AddComponent<Spy>();
    w.Step(3);
    EXPECT_EQ(napper.steps, 1);
    napper.Poke();
    w.Step(2);
    EXPECT_EQ(napper.steps, 2);
    // Off and on again: still resting, while its neighbour steps on.
    o.SetActive(false);
    o.SetActive(true);
    w.Step(2);
    EXPECT_EQ(napper.steps, 2);
    // Woken while switched off, it steps once it is back on.
    napper.SetEnabled(false);
    napper.Poke();
    w.Step();
    EXPECT_EQ(napper.steps, 2);
    napper.SetEnabled(true);
    w.Step();
    EXPECT_EQ(napper.steps, 3);

    // Woken by another component's step: the next frame, not twice in this one.
    struct Waker : Component {
        Ref<Napper> target;
        void OnUpdate() override {
            if (auto* n = target.Get()) n->Poke();
        }
    };
    auto& waker = w->CreateObject("W").AddComponent<Waker>();
    waker.target = &napper;
    w.Step();
    EXPECT_EQ(napper.steps, 3);
    w.Step();
    EXPECT_EQ(napper.steps, 4);
    // Napper's rests do not hold back its neighbour: Spy updates in all the frames stepped above,
    // 3 + 2 + 2 + 1 + 1 + 1 + 1 = 11.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "spy.update"), 11);
}

TEST_F(LifecycleTest, FindAllSeesOnlyActiveObjectsIncludingKept) {
    TestWorld w;
    w.LoadJson(R"({"objects": [{"name": "A", "components": [{"type": "Spy"}]},
        {"name": "B", "active": false, "components": [{"type": "Spy"}]},
        {"name": "K", "keep": true, "components": [{"type": "Spy"}]}]})");
    EXPECT_EQ(w->FindAll<Spy>().size(), 2u);
    w.Find("A").SetActive(false);
    EXPECT_EQ(w->FindAll<Spy>().size(), 1u);
}

TEST_F(LifecycleTest, KeptObjectsSurviveSceneLoads) {
    TempDir dir;
    // The position in this list is the build index: One is 0 and Two is 1.
    dir.Write("build.json", R"({"scenes": ["One", "Two"]})");
    dir.Write("scenes/One.json", R"({"objects": [{"name": "Keep", "keep": true, "components": [{"type": "Spy", "tag": "k"}],
        "children": [{"name": "Child"}]}, {"name": "Local", "components": [{"type": "Spy", "tag": "l"}]}]})");
    dir.Write("scenes/Two.json", R"({"objects": [{"name": "Other"}]})");
    TestWorld w({.contentDir = dir.Path()});
    w->LoadSceneNow("One");
    w.Step();
    // Requested from inside a frame: code after the request still runs in the old scene.
    struct Loader : Component {
        // Starts at -2 to mean no request yet; OnUpdate tests for it so that the second frame does
        // not ask for the scene again.
        int indexAfterRequest = -2;
        void OnUpdate() override {
            if (indexAfterRequest != -2) return;
            GetWorld().LoadScene("Two");
            indexAfterRequest = GetWorld().ActiveSceneBuildIndex();
        }
    };
    auto& loader = w.Find("Keep").AddComponent<Loader>();
    Journal().clear();
    w.Step(2);
    EXPECT_EQ(loader.indexAfterRequest, 0);
    EXPECT_EQ(w->ActiveSceneBuildIndex(), 1);
    EXPECT_NE(w->FindObject("Keep/Child"), nullptr);
    EXPECT_NE(w->FindObject("Other"), nullptr);
    EXPECT_EQ(w->FindObject("Local"), nullptr);
    // The load takes effect between the two frames: One finishes its update and after phases,
    // Local is then destroyed, and in the second frame k is the only Spy left. There is no second
    // k.create or k.first, since Keep is carried over and not rebuilt.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"k.update", "l.update", "k.after", "l.after", "l.disable",
                                                   "l.destroy", "k.update", "k.after"}));
    // A scene name outside the build list is refused with false, not with an exception.
    EXPECT_FALSE(w->LoadScene("Nowhere"));
}

}  // namespace
}  // namespace lootvale::platform

namespace lootvale::platform {
namespace {

// What a creation step sees and does while its scene is still being activated.
class Prober : public Component {
public:
    bool destroySelf = false;
    bool keepSelf = false;
    void OnCreate() override {
        auto spies = Object().GetComponentsInChildren<Spy>();
        // Written before keepSelf and destroySelf act, so the counts describe the scene as the
        // creation step found it.
        Journal().push_back("probe sees " + std::to_string(spies.size()) + " spies, " +
                            std::to_string(GetWorld().FindAll<Spy>().size()) + " in all");
        if (keepSelf) GetWorld().KeepAcrossLoads(Object());
        if (destroySelf) GetWorld().Destroy(Object());
    }
};

// Prober is registered in the constructor, which leaves the SetUp inherited from LifecycleTest in
// force to register Spy and empty the journal.
struct ActivationTest : LifecycleTest {
    ActivationTest() {
        TypeRegistry::Component<Prober>("Prober")
            .Field("destroySelf", &Prober::destroySelf)
            .Field("keepSelf", &Prober::keepSelf);
    }
};

TEST_F(ActivationTest, CreationStepsSeeTheWholeTreeActive) {
    TestWorld w;
    w.LoadJson(R"({"objects": [{"name": "P", "components": [{"type": "Prober"}],
        "children": [{"name": "C", "components": [{"type": "Spy", "tag": "c"}]}]},
        {"name": "Later", "components": [{"type": "Spy", "tag": "later"}]}]})");
    ASSERT_FALSE(Journal().empty());
    // As the first entry, the probe ran before any Spy was created, yet it already finds c below
    // P, and both c and later in the whole world: 1 and 2.
    EXPECT_EQ(Journal().front(), "probe sees 1 spies, 2 in all");
}

TEST_F(ActivationTest, DestroyDuringALoadBetweenFramesWaitsForTheLoadToFinish) {
    TestWorld w;
    // Prober comes first, so it asks for destruction while the Spy beside it and the one on the
    // child still wait for creation. Both are created and enabled all the same, then taken down
    // child first, and all of this is over when LoadJson returns, without a Step.
    w.LoadJson(R"({"objects": [{"name": "Copy", "components": [{"type": "Prober", "destroySelf": true},
        {"type": "Spy", "tag": "after"}], "children": [{"name": "Child", "components": [{"type": "Spy", "tag": "child"}]}]}]})");
    EXPECT_EQ(w->FindObject("Copy"), nullptr);
    // Every step ran on live memory; the object went once the load was done.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"probe sees 2 spies, 2 in all", "after.create", "after.enable",
                                                   "child.create", "child.enable", "child.disable", "child.destroy",
                                                   "after.disable", "after.destroy"}));
}

TEST_F(ActivationTest, KeepingAChildDuringActivationSkipsNoSibling) {
    TestWorld w;
    w.LoadJson(R"({"objects": [{"name": "Root", "children": [
        {"name": "A", "components": [{"type": "Prober", "keepSelf": true}]},
        {"name": "B", "components": [{"type": "Spy", "tag": "b"}]}]}]})");
    EXPECT_NE(w->FindObject("A"), nullptr);
    // A asks to be kept while Root's children are still being activated. The create and enable
    // entries for b show that its sibling B gets its turn all the same.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"probe sees 0 spies, 1 in all", "b.create", "b.enable"}));
}

}  // namespace
}  // namespace lootvale::platform

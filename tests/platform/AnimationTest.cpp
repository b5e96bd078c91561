/*
 * Tests the animator, looping clip time, particle effects and camera impulses, mostly by stepping
 * a small world and comparing the result with values worked out from the keys and times in the
 * test. Animator tests write a controller as JSON into a temporary content directory, put it on an
 * object and then read its state, poses and log. Clip events call spy components by method name,
 * and the spies append to one shared list that both fixtures clear before each test. The culling
 * tests step two copies of a model together, so that the copy posed all along serves as the
 * expected result.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/CameraBrain.h"
#include "platform/CameraShake.h"
#include "platform/Content.h"
#include "platform/Log.h"
#include "platform/ParticleEffect.h"
#include "platform/Random.h"
#include "platform/Reflection.h"
#include "platform/VirtualCamera.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;

struct Call {
    std::string method;
    double time;  // game time of the frame it came in
};

// The scene loader creates the spies, so a test cannot hand them a list; they share this one. It
// lives until the program ends, which is why the fixtures clear it.
std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}

// Receives clip events and records them with the frame's game time.
class EventSpy : public Component {
public:
    void Record(const char* name) { Calls().push_back({name, GetWorld().Clock().time}); }
    void A() { Record("A"); }
    void B() { Record("B"); }
    void Launch() { Record("Launch"); }
    void Vanish() {
        Record("Vanish");
        // Runs while the animator is still in the middle of its step, so the animator has to
        // notice on return that its object is off.
        Object().SetActive(false);
    }
    void Restart() {
        Record("Restart");
        // Changes the state from inside the event call, while the animator is still going through
        // the old state's events.
        GetComponent<Animator>()->Play("Idle");
    }
};

// A second receiver on the same object: every component with the method hears the event.
class SecondSpy : public Component {
public:
    void Launch() { Calls().push_back({"Launch2", GetWorld().Clock().time}); }
};

// Gives its animator a controller of one empty state and reads it at once (which sets it up).
class ControllerSwap : public Component {
public:
    void Swap() {
        Calls().push_back({"Swap", GetWorld().Clock().time});
        auto other = std::make_shared<AnimatorController>();
        other->states = {{"Other", "", 1}};
        Animator* animator = GetComponent<Animator>().Get();
        // The old controller is replaced while one of its own events is being delivered. What the
        // animator still holds of it must not be used afterwards.
        animator->SetController(other);
        (void)animator->CurrentStateName();
    }
};

// Must run before a scene is loaded: the strings here are what the scene's "type" and a clip
// event's "method" refer to.
void RegisterSpies() {
    TypeRegistry::Component<EventSpy>("EventSpy")
        .Method("A", &EventSpy::A)
        .Method("B", &EventSpy::B)
        .Method("Launch", &EventSpy::Launch)
        .Method("Vanish", &EventSpy::Vanish)
        .Method("Restart", &EventSpy::Restart);
    TypeRegistry::Component<SecondSpy>("SecondSpy").Method("Launch", &SecondSpy::Launch);
    TypeRegistry::Component<ControllerSwap>("ControllerSwap").Method("Swap", &ControllerSwap::Swap);
}

// Idle loops; a trigger or the bool starts the others; Swing returns to Idle at its end.
constexpr const char* kHero = R"({
  "asset": "AnimatorController",
  "parameters": [{"name": "IsRun", "type": "Bool"}, {"name": "SwordHit", "type": "Trigger"},
                 {"name": "Open", "type": "Trigger"}],
  "defaultState": "Idle",
  "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Run", "clip": "Run"},
             {"name": "Swing", "clip": "Swing"}, {"name": "Opened"}],
  "transitions": [
    {"from": "Idle", "to": "Swing", "conditions": [{"parameter": "SwordHit"}]},
    {"from": "Idle", "to": "Run", "conditions": [{"parameter": "IsRun"}]},
    {"from": "Run", "to": "Idle", "conditions": [{"parameter": "IsRun", "equals": false}]},
    {"from": "Swing", "to": "Idle", "exitTime": 1},
    {"from": "Opened", "to": "Idle", "conditions": [{"parameter": "Open"}], "exitTime": 2}
  ],
  "clips": [
    {"name": "Idle", "duration": 1, "loop": true},
    {"name": "Run", "duration": 0.6, "loop": true},
    {"name": "Swing", "duration": 0.5, "events": [{"time": 0.2, "method": "Launch"}],
     "tracks": [{"path": "Model/Sword", "property": "Rotation", "y": [[0, -60], [0.5, 60]]},
                {"path": "Model", "property": "Scale", "all": [[0, 1], [0.25, 1.5], [0.5, 1]]}]}
  ]})";

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override { Calls().clear(); }

    // Writes the controller where "Anim/Test" is looked up, then loads a Hero with the children
    // Model and Model/Sword that the tracks address. The components argument is pasted after the
    // Animator, so it is one or more JSON objects separated by commas, without brackets.
    void Load(const std::string& controller, const std::string& components = R"({"type": "EventSpy"})") {
        _dir.Write("Resources/Anim/Test.json", controller);
        _world = std::make_unique<TestWorld>(lootvale::testing::TestWorldOptions{.contentDir = _dir.Path()});
        RegisterSpies();
        _world->LoadJson(R"({"objects": [{"name": "Hero", "components": [
            {"type": "Animator", "_controller": "Anim/Test"}, )" +
                         components + R"(],
            "children": [{"name": "Model", "children": [{"name": "Sword"}]}]}]})");
        _animator = _world->Find("Hero").GetComponent<Animator>().Get();
        ASSERT_NE(_animator, nullptr);
    }
    World& W() { return _world->World(); }
    // Rounds to whole frames, so the time played can differ a little from what was asked: 5 s in
    // steps of 0.3 s is 17 frames, or 5.1 s.
    void Run(float seconds, float step = lootvale::testing::kStep) {
        int frames = static_cast<int>(std::lround(seconds / step));
        W().Step(frames, step);
    }
    // Drops the times, for tests that care about which events came and in what order.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& c : Calls()) out.push_back(c.method);
        return out;
    }

    // Declared before the world so that it is destroyed after it; the content directory outlasts
    // the world that reads from it.
    TempDir _dir;
    std::unique_ptr<TestWorld> _world;
    // Owned by its object in the world. It is valid after Load and as long as Hero exists.
    Animator* _animator = nullptr;
};

// ---------------------------------------------------------------- events

struct PassCase {
    float step;
    bool loop;
};

class AnimatorEventPasses : public AnimatorTest, public ::testing::WithParamInterface<PassCase> {};

// A clip with events at 0.25 s and 0.75 s, played for 5 s in steps of every size.
TEST_P(AnimatorEventPasses, FireOncePerPassInOrderInTheFrameThatCrossesThem) {
    const auto [step, loop] = GetParam();
    // The events are listed with the later one first, so getting A before B shows that they fire
    // by time and not by place in the file.
    Load(std::string(R"({"asset": "AnimatorController", "states": [{"name": "Spin", "clip": "Spin"}],
        "clips": [{"name": "Spin", "duration": 1, "loop": )") +
         (loop ? "true" : "false") +
         R"(, "events": [{"time": 0.75, "method": "B"}, {"time": 0.25, "method": "A"}]}]})");
    Run(5, step);

    // The times at which events fall due: 0.25, 0.75, 1.25 and so on up to 4.75 for a loop, ten in
    // all, or just the first two for a clip that plays once.
    std::vector<double> due;
    for (int k = 0; k < (loop ? 5 : 1); ++k) {
        due.push_back(k + 0.25);
        due.push_back(k + 0.75);
    }
    ASSERT_EQ(Calls().size(), due.size()) << "step " << step;
    // Each call must come no earlier than its due time and less than one step after it. With 2.5 s
    // steps the events due from 0.25 to 2.25 all arrive in the frame at 2.5 s. The small margin
    // allows for rounding in the summed frame times.
    for (size_t i = 0; i < due.size(); ++i) {
        EXPECT_EQ(Calls()[i].method, i % 2 == 0 ? "A" : "B") << i;
        // Came in the frame whose step crossed the keyframe, not earlier and not later.
        EXPECT_GE(Calls()[i].time, due[i] - 1e-4) << "call " << i << " at step " << step;
        EXPECT_LT(Calls()[i].time, due[i] + step + 1e-4) << "call " << i << " at step " << step;
    }
}

// The steps range from a small part of the gap between events to one that covers all five passes.
// 0.25 s lands exactly on the keyframes, and 0.3 s does not divide the clip evenly.
INSTANTIATE_TEST_SUITE_P(StepSizes, AnimatorEventPasses,
                         ::testing::Values(PassCase{1 / 60.0f, true}, PassCase{0.1f, true},
                                           PassCase{0.25f, true}, PassCase{0.3f, true}, PassCase{1.0f, true},
                                           PassCase{2.5f, true}, PassCase{5.0f, true},
                                           PassCase{1 / 60.0f, false}, PassCase{0.3f, false},
                                           PassCase{5.0f, false}));

struct RateCase {
    const char* name;
    float speed;      // animator speed
    float timeScale;  // world time scale
    size_t expected;  // events in 2 s of frames
};

class AnimatorEventRate : public AnimatorTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(AnimatorEventRate, FollowsSpeedAndScaledTime) {
    Load(R"({"asset": "AnimatorController", "states": [{"name": "Spin", "clip": "Spin"}],
        "clips": [{"name": "Spin", "duration": 1, "loop": true, "events": [{"time": 0.5, "method": "A"}]}]})");
    _animator->SetSpeed(GetParam().speed);
    W().SetTimeScale(GetParam().timeScale);
    // Runs the same number of frames in every case; speed and time scale decide how far the clip
    // gets. At normal rate 2 s cross 0.5 and 1.5, at double speed 4 s of clip give four events,
    // and at half time scale 1 s of clip gives one.
    Run(2);
    EXPECT_EQ(Calls().size(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AnimatorEventRate,
                         ::testing::Values(RateCase{"Normal", 1, 1, 2}, RateCase{"DoubleSpeed", 2, 1, 4},
                                           RateCase{"Stopped", 0, 1, 0}, RateCase{"Paused", 1, 0, 0},
                                           RateCase{"SlowMotion", 1, 0.5f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimatorTest, EventAtTheStartFiresOnEntry) {
    Load(R"({"asset": "AnimatorController", "states": [{"name": "Spin", "clip": "Spin"}],
        "clips": [{"name": "Spin", "duration": 1, "loop": true, "events": [{"time": 0, "method": "A"}]}]})");
    W().Step(lootvale::testing::kStep);
    EXPECT_EQ(Names(), std::vector<std::string>{"A"});
    // About 1.5 s in all, so the loop comes round once, at 1 s. The event at 0 fires again there
    // and the end of the clip adds no call of its own.
    Run(1.5f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "A"}));
}

TEST_F(AnimatorTest, EventReachesEveryComponentThatHasTheMethod) {
    // The expected order, Launch before Launch2, is the order of the two components here.
    Load(kHero, R"({"type": "EventSpy"}, {"type": "SecondSpy"})");
    _animator->SetTrigger("SwordHit");
    Run(0.5f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Launch", "Launch2"}));
}

TEST_F(AnimatorTest, EventWithoutReceiverLogsMethodAndObject) {
    Load(R"({"asset": "AnimatorController", "states": [{"name": "Spin", "clip": "Spin"}],
        "clips": [{"name": "Spin", "duration": 1, "loop": true, "events": [{"time": 0.5, "method": "Missing"}]}]})");
    LogCapture log;
    // Crosses the event at 0.5, 1.5 and 2.5 s, so a report on each pass would show as three
    // errors.
    Run(3);
    EXPECT_TRUE(
        log.Contains("Animator on Hero: no component has the method \"Missing\" called by an event of clip "
                     "\"Spin\" in Anim/Test"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << "reported once, not every pass";
}

TEST_F(AnimatorTest, EventThatDeactivatesTheObjectEndsTheStep) {
    Load(R"({"asset": "AnimatorController", "states": [{"name": "Spin", "clip": "Spin"}],
        "clips": [{"name": "Spin", "duration": 1, "loop": true,
                   "events": [{"time": 0.1, "method": "Vanish"}, {"time": 0.2, "method": "Launch"}]}]})");
    // Six events lie within this step. Vanish, the first, switches the object off, and the other
    // five must be dropped.
    W().Step(3.0f);  // one step over three passes
    EXPECT_EQ(Names(), std::vector<std::string>{"Vanish"});
    EXPECT_FALSE(_world->Find("Hero").ActiveSelf());

    // Back on, it starts over from the default state.
    _world->Find("Hero").SetActive(true);
    EXPECT_FLOAT_EQ(_animator->NormalizedTime(), 0);
    // Reaches the event at 0.1 s once more, which it would not do in this way if the clip had gone
    // on from where it stopped.
    W().Step(0.15f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Vanish", "Vanish"}));
}

TEST_F(AnimatorTest, EventThatChangesTheStateAbandonsTheOldPass) {
    Load(R"({"asset": "AnimatorController", "states": [{"name": "Idle"}, {"name": "Spin", "clip": "Spin"}],
        "defaultState": "Spin",
        "clips": [{"name": "Spin", "duration": 1, "events": [{"time": 0.1, "method": "Restart"}, {"time": 0.2, "method": "Launch"}]}]})");
    // The step passes both events, but the first one plays Idle. Launch at 0.2 s belongs to a pass
    // that has been left and must not fire.
    W().Step(1.0f);
    EXPECT_EQ(Names(), std::vector<std::string>{"Restart"});
    EXPECT_EQ(_animator->CurrentStateName(), "Idle");
}

// ---------------------------------------------------------------- parameters and transitions

TEST_F(AnimatorTest, TriggerSetTwiceIsOneAttack) {
    Load(kHero);
    _animator->SetTrigger("SwordHit");
    // The same trigger set by hash this time; both forms have to reach one parameter.
    _animator->SetTrigger(NameHash("SwordHit"));
    W().Step(lootvale::testing::kStep);
    EXPECT_EQ(_animator->CurrentStateName(), "Swing");
    EXPECT_FALSE(_animator->IsTriggerSet("SwordHit")) << "taking the transition consumes it";
    // Long enough for a second swing of 0.5 s, which would add another Launch if the trigger had
    // been counted rather than just set.
    Run(2);
    EXPECT_EQ(Names(), std::vector<std::string>{"Launch"});
    EXPECT_EQ(_animator->CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, TriggerStaysSetUntilATransitionConsumesIt) {
    Load(kHero);
    _animator->SetTrigger("SwordHit");
    W().Step(lootvale::testing::kStep);
    ASSERT_EQ(_animator->CurrentStateName(), "Swing");
    // Swing has no transition on the trigger: it waits for the swing to end.
    _animator->SetTrigger("SwordHit");
    // Twenty frames are a third of a second, so with the frame above the swing is at 0.35 s of its
    // 0.5 s throughout the loop's last check.
    for (int i = 0; i < 20; ++i) {
        W().Step(lootvale::testing::kStep);
        ASSERT_TRUE(_animator->IsTriggerSet("SwordHit")) << "frame " << i;
    }
    // The first swing ends, Idle takes the waiting trigger, and the second swing passes its event
    // at 0.2 s. Hence two launches.
    Run(1);
    EXPECT_FALSE(_animator->IsTriggerSet("SwordHit"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Launch", "Launch"}));

    // A trigger no transition of the current state tests is kept indefinitely; ResetTrigger drops it.
    _animator->SetTrigger("Open");
    // Open is tested by a transition out of the state Opened, and the animator is not in that
    // state.
    Run(1);
    EXPECT_TRUE(_animator->IsTriggerSet("Open"));
    _animator->ResetTrigger("Open");
    EXPECT_FALSE(_animator->IsTriggerSet("Open"));
}

TEST_F(AnimatorTest, BoolSwitchesBothWays) {
    Load(kHero);
    struct StepCase {
        bool isRun;
        const char* state;
    };
    // The second entry sets true again while already running, which must leave the state as it is.
    // One step is enough for each change.
    for (auto [isRun, state] :
         {StepCase{true, "Run"}, StepCase{true, "Run"}, StepCase{false, "Idle"}, StepCase{true, "Run"}}) {
        _animator->SetBool(NameHash("IsRun"), isRun);
        W().Step(lootvale::testing::kStep);
        EXPECT_EQ(_animator->GetBool("IsRun"), isRun);
        EXPECT_EQ(_animator->CurrentStateName(), state) << "IsRun " << isRun;
    }
}

// The bool set last is remembered by its place among the parameters; another controller has its own places.
TEST_F(AnimatorTest, ABoolSetAgainAfterTheControllerChangedFindsItsNewPlace) {
    Load(kHero);
    _animator->SetBool(NameHash("IsRun"), true);
    auto other = std::make_shared<AnimatorController>();
    // IsRun was the first parameter in kHero and is the second here, with another bool in its old
    // place. Writing to the remembered place would turn on Open instead.
    other->parameters = {{"Open", AnimatorParameterType::Bool}, {"IsRun", AnimatorParameterType::Bool}};
    other->states = {{"Other", "", 1}};
    _animator->SetController(other);
    EXPECT_EQ(_animator->CurrentStateName(), "Other");
    _animator->SetBool(NameHash("IsRun"), true);
    EXPECT_TRUE(_animator->GetBool("IsRun"));
    EXPECT_FALSE(_animator->GetBool("Open"));

    LogCapture log;
    auto without = std::make_shared<AnimatorController>();
    // Now IsRun is missing altogether. Setting it must touch no other parameter and must be
    // reported.
    without->parameters = {{"Open", AnimatorParameterType::Bool}};
    without->states = {{"Other", "", 1}};
    _animator->SetController(without);
    EXPECT_EQ(_animator->CurrentStateName(), "Other");
    _animator->SetBool(NameHash("IsRun"), true);
    EXPECT_FALSE(_animator->GetBool("Open"));
    EXPECT_TRUE(log.ContainsSubstring("has no bool parameter"));
}

TEST_F(AnimatorTest, ExitTimeCarriesTheRestOfALongStep) {
    Load(kHero);
    _animator->SetTrigger("SwordHit");
    // The transition is taken at the start of the step, so all 0.4 s go into the swing: 0.4 of 0.5
    // s is 0.8.
    W().Step(0.4f);
    EXPECT_EQ(_animator->CurrentStateName(), "Swing");
    EXPECT_NEAR(_animator->NormalizedTime(), 0.8f, 1e-5f);
    W().Step(0.4f);  // 0.1 s to the end of the swing, 0.3 s of idling
    EXPECT_EQ(_animator->CurrentStateName(), "Idle");
    EXPECT_NEAR(_animator->NormalizedTime(), 0.3f, 1e-5f);
    EXPECT_EQ(Names(), std::vector<std::string>{"Launch"});

    // One step over the whole swing still fires its event and comes back.
    Calls().clear();
    _animator->SetTrigger("SwordHit");
    W().Step(2.0f);
    EXPECT_EQ(Names(), std::vector<std::string>{"Launch"});
    EXPECT_EQ(_animator->CurrentStateName(), "Idle");
    // The step of 2 s spends 0.5 s on the swing and 1.5 s idling. The value is not wrapped at 1:
    // it counts whole passes of the loop too.
    EXPECT_NEAR(_animator->NormalizedTime(), 1.5f, 1e-5f);
}

TEST_F(AnimatorTest, ExitTimeAndConditionBothNeeded) {
    Load(kHero);
    // Enters the state directly, as no transition leads to it.
    ASSERT_TRUE(_animator->Play("Opened"));
    _animator->SetTrigger("Open");
    Run(1.5f);  // a state without a clip lasts 1 s; the exit time is 2
    EXPECT_EQ(_animator->CurrentStateName(), "Opened");
    // About 2.1 s in the state by now, past the exit time, and the trigger set at the start is
    // still waiting to be taken.
    Run(0.6f);
    EXPECT_EQ(_animator->CurrentStateName(), "Idle");
    EXPECT_FALSE(_animator->IsTriggerSet("Open"));

    ASSERT_TRUE(_animator->Play("Opened"));
    Run(2.5f);
    EXPECT_EQ(_animator->CurrentStateName(), "Opened") << "exit time alone is not enough";
}

TEST_F(AnimatorTest, TracksPoseChildren) {
    Load(kHero);
    Transform& model = _world->Find("Hero/Model").GetTransform();
    Transform& sword = _world->Find("Hero/Model/Sword").GetTransform();
    _animator->SetTrigger("SwordHit");
    // A quarter of the swing: -60 + 0.25 * 120 gives -30 degrees. The scale is halfway between its
    // keys at 0 and 0.25 s, so 1.25.
    W().Step(0.125f);
    EXPECT_NEAR(sword.LocalEulerAngles().y, -30, 1e-3f);
    EXPECT_NEAR(model.LocalScale().x, 1.25f, 1e-5f);
    EXPECT_NEAR(model.LocalScale().z, 1.25f, 1e-5f);
    W().Step(0.125f);
    EXPECT_NEAR(sword.LocalEulerAngles().y, 0, 1e-3f);
    EXPECT_NEAR(model.LocalScale().y, 1.5f, 1e-5f);
    // The swing ends and Idle, which has no tracks, takes over. The scale stays at the swing's
    // last key instead of where the previous frame had left it.
    Run(1);
    EXPECT_NEAR(model.LocalScale().x, 1, 1e-5f) << "the swing ended on its last key";
}

// A track of single keys holds its pose without writing it again every frame (so what follows
// the placement need not be worked out again), and puts it back when something else moved it.
TEST_F(AnimatorTest, ConstantTrackHoldsItsPoseAndRestoresIt) {
    Load(R"({"asset": "AnimatorController", "states": [{"name": "Hold", "clip": "Hold"}],
             "clips": [{"name": "Hold", "duration": 1, "loop": true, "tracks": [
               {"path": "Model/Sword", "property": "Rotation", "x": [[0, 30]], "y": [[0, 0]]},
               {"path": "Model/Sword", "property": "Position", "y": [[0, 2]]},
               {"path": "Model", "property": "Scale", "all": [[0, 1.5]]}]}]})");
    Transform& sword = _world->Find("Hero/Model/Sword").GetTransform();
    Transform& model = _world->Find("Hero/Model").GetTransform();
    // The position track drives y alone, so x and z set here have to survive while y becomes 2.
    sword.SetLocalPosition({5, 0, 7});
    W().Step(lootvale::testing::kStep);
    const glm::quat held = sword.LocalRotation();
    EXPECT_NEAR(sword.LocalEulerAngles().x, 30, 1e-3f);
    EXPECT_EQ(sword.LocalPosition(), glm::vec3(5, 2, 7)) << "undriven axes stay";

    EXPECT_EQ(model.LocalScale(), glm::vec3(1.5f));
    // Marks this moment; ChangedSince then tells whether the placement was written after it. A
    // rewrite of the same value would show up here though the pose looks equal.
    const uint64_t stamp = Transform::TakeChangeStamp();
    Run(0.25f);
    EXPECT_FALSE(sword.ChangedSince(stamp)) << "neither the sword nor the model is written again";
    EXPECT_EQ(sword.LocalRotation(), held);

    // Something else turns and moves it: the next frame poses it again, keeping the new undriven axes.
    sword.SetLocalEulerAngles({0, 90, 0});
    sword.SetLocalPosition({1, 9, 1});
    W().Step(lootvale::testing::kStep);
    EXPECT_EQ(sword.LocalRotation(), held);
    // x and z are the newly set ones, not the 5 and 7 from before, and y is back at the track's 2.
    EXPECT_EQ(sword.LocalPosition(), glm::vec3(1, 2, 1));
}

// Axes a rotation track leaves alone keep the pose the target had when first animated, also as
// the driven axis moves on.
TEST_F(AnimatorTest, UndrivenAxesKeepTheRestRotation) {
    Load(R"({"asset": "AnimatorController", "states": [{"name": "Turn", "clip": "Turn"}],
             "clips": [{"name": "Turn", "duration": 1, "loop": true, "tracks": [
               {"path": "Model/Sword", "property": "Rotation", "y": [[0, 0], [1, 90]]}]}]})");
    Transform& sword = _world->Find("Hero/Model/Sword").GetTransform();
    // Set before the first step, so 10 and 20 are part of the pose the animator finds when it
    // starts.
    sword.SetLocalEulerAngles({10, 0, 20});
    float lastY = 0;
    for (int i = 0; i < 2; ++i) {
        // Each round adds a quarter of the clip, bringing y to about 22.5 and then 45 degrees,
        // while x and z must not drift.
        Run(0.25f);
        const glm::vec3 e = sword.LocalEulerAngles();
        EXPECT_NEAR(e.x, 10, 1e-3f);
        EXPECT_GT(e.y, lastY + 1) << "the driven axis turns on";
        EXPECT_NEAR(e.z, 20, 1e-3f);
        lastY = e.y;
    }
}

// A track whose object is destroyed says so once, then poses the object that takes its name
// (a swapped weapon model), from where the clip is.
TEST_F(AnimatorTest, TrackFindsAReplacedObjectByName) {
    Load(R"({"asset": "AnimatorController", "states": [{"name": "Bob", "clip": "Bob"}],
             "clips": [{"name": "Bob", "duration": 1, "loop": true, "tracks": [
               {"path": "Model/Sword", "property": "Position", "y": [[0, 0], [1, 10]]}]}]})");
    Transform& model = _world->Find("Hero/Model").GetTransform();
    W().Step(0.25f);
    EXPECT_NEAR(_world->Find("Hero/Model/Sword").GetTransform().LocalPosition().y, 2.5f, 1e-5f);

    LogCapture log;
    W().Destroy(_world->Find("Hero/Model/Sword"));
    // Fifteen frames without the sword, which must give a single message.
    Run(0.25f);
    EXPECT_EQ(log.Count("Animator on Hero: clip \"Bob\" of Anim/Test animates \"Model/Sword\", which is not there"),
              1u);

    // A new object with the old name under the same parent, which is all the track's path has to
    // go by.
    Transform& fresh = W().CreateObject("Sword", &model).GetTransform();
    fresh.SetLocalPosition({3, 0, 0});
    W().Step(0.25f);
    // The clip kept running while its target was missing: three times 0.25 s is 0.75, and the
    // track from 0 to 10 gives 7.5.
    EXPECT_NEAR(fresh.LocalPosition().y, 7.5f, 1e-4f);
    EXPECT_EQ(fresh.LocalPosition().x, 3) << "undriven axes stay";
    // Still the one error from the missing sword; finding the replacement adds none.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

// Posing trusts what it found while nothing has gone since; a state whose clip was posed before
// something went looks again, though the clip playing in between found all of its own.
TEST_F(AnimatorTest, ClipPosedAgainLooksForWhatWentWhileAnotherPlayed) {
    Load(R"({"asset": "AnimatorController",
             "parameters": [{"name": "Swap", "type": "Trigger"}],
             "states": [{"name": "A", "clip": "A"}, {"name": "B", "clip": "B"}],
             "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "Swap"}]},
                             {"from": "B", "to": "A", "conditions": [{"parameter": "Swap"}]}],
             "clips": [{"name": "A", "duration": 1, "loop": true, "tracks": [
                          {"path": "Model/Sword", "property": "Position", "y": [[0, 0], [1, 10]]}]},
                       {"name": "B", "duration": 1, "loop": true, "tracks": [
                          {"path": "Model", "property": "Position", "x": [[0, 0], [1, 10]]}]}]})");
    Transform& model = _world->Find("Hero/Model").GetTransform();
    W().Step(0.25f);
    _animator->SetTrigger("Swap");
    W().Step(0.25f);  // B posed: the model found and trusted
    W().Step(0.25f);

    LogCapture log;
    W().Destroy(_world->Find("Hero/Model/Sword"));
    // B's own track still finds the model, so nothing in B's playing reveals the loss. The check
    // has to happen on the return to A.
    _animator->SetTrigger("Swap");
    W().Step(0.25f);  // back to A, whose sword went while B played
    EXPECT_EQ(
        log.Count("Animator on Hero: clip \"A\" of Anim/Test animates \"Model/Sword\", which is not there"),
        1u);

    Transform& fresh = W().CreateObject("Sword", &model).GetTransform();
    W().Step(0.25f);
    // A started again from 0 on the way back and has had two steps of 0.25 s, so it is at 0.5 and
    // y is 5.
    EXPECT_NEAR(fresh.LocalPosition().y, 5.0f, 1e-4f) << "the new sword is posed from where A is";
}

// Clip time goes back when a state starts again and when a loop comes round; the pose follows.
TEST_F(AnimatorTest, PoseFollowsTheClipBackToItsStart) {
    Load(R"({"asset": "AnimatorController", "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Swing", "clip": "Swing"}],
        "clips": [{"name": "Idle", "duration": 1, "loop": true,
                   "tracks": [{"path": "Model", "property": "Position", "x": [[0, 0], [0.25, 4], [0.5, 0], [1, 8]]}]},
                  {"name": "Swing", "duration": 0.5,
                   "tracks": [{"path": "Model/Sword", "property": "Rotation", "y": [[0, -60], [0.5, 60]]}]}]})");
    Transform& model = _world->Find("Hero/Model").GetTransform();
    Transform& sword = _world->Find("Hero/Model/Sword").GetTransform();
    W().Step(0.75f);
    // Halfway between the keys at 0.5 and 1 s, from 0 to 8. The time then goes back to 0.125 s,
    // between the first two keys, so a search that just moves forward would miss them.
    EXPECT_NEAR(model.LocalPosition().x, 4, 1e-4f);
    W().Step(0.375f);  // round the loop to 0.125
    EXPECT_NEAR(model.LocalPosition().x, 2, 1e-4f);

    ASSERT_TRUE(_animator->Play("Swing"));
    W().Step(0.375f);
    EXPECT_NEAR(sword.LocalEulerAngles().y, 30, 1e-3f);
    // Playing the state that is already playing starts it over. At 0.125 s the angle is -30; going
    // on from 0.375 s would have reached 60.
    ASSERT_TRUE(_animator->Play("Swing"));
    W().Step(0.125f);
    EXPECT_NEAR(sword.LocalEulerAngles().y, -30, 1e-3f);
}

// An event may give the animator another controller: the step ends there, and the old
// controller's pass poses nothing more.
TEST_F(AnimatorTest, EventThatSwapsTheControllerEndsTheStep) {
    Load(R"({"asset": "AnimatorController", "states": [{"name": "Hold", "clip": "Hold"}, {"name": "Spin", "clip": "Spin"}],
        "defaultState": "Spin",
        "clips": [{"name": "Hold", "duration": 1, "tracks": [{"path": "Model", "property": "Position", "y": [[0, 7]]}]},
                  {"name": "Spin", "duration": 1, "events": [{"time": 0.1, "method": "Swap"}, {"time": 0.2, "method": "Launch"}]}]})",
         R"({"type": "EventSpy"}, {"type": "ControllerSwap"})");
    // Hold stands first in the old controller, as Other does in the new one. Mixing the new
    // state's place with the old clips would move the model to y 7, which the position check below
    // would catch.
    W().Step(1.0f);
    EXPECT_EQ(Names(), std::vector<std::string>{"Swap"});
    EXPECT_EQ(_animator->CurrentStateName(), "Other");
    EXPECT_EQ(_world->Find("Hero/Model").GetTransform().LocalPosition(), glm::vec3(0));
    // The new state has no clip, so nothing is left to fire; in particular the old Launch does not
    // turn up late.
    W().Step(1.0f);
    EXPECT_EQ(Names(), std::vector<std::string>{"Swap"});
}

TEST_F(AnimatorTest, UnknownParametersChangeNothingAndSayOnce) {
    Load(kHero);
    LogCapture log;
    _animator->SetTrigger("Jump");
    _animator->SetTrigger("Jump");
    // SwordHit exists but is a trigger. Setting it as a bool must be refused, or the step below
    // would start a swing.
    _animator->SetBool("SwordHit", true);
    EXPECT_FALSE(_animator->IsTriggerSet("Jump"));
    EXPECT_FALSE(_animator->IsTriggerSet("SwordHit"));
    W().Step(lootvale::testing::kStep);
    EXPECT_EQ(_animator->CurrentStateName(), "Idle");
    EXPECT_EQ(log.Count("Animator on Hero: Anim/Test has no trigger parameter \"Jump\""), 1u);
    EXPECT_TRUE(log.Contains("Animator on Hero: parameter \"SwordHit\" of Anim/Test is not a bool"));
}

struct BrokenCase {
    const char* name;
    // Pasted in after the asset field, so it starts with a field and carries no braces.
    const char* body;  // the controller's fields
    const char* message;
};

class AnimatorBrokenController : public AnimatorTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(AnimatorBrokenController, StopsTheLoadNamingObjectFieldAndFault) {
    _dir.Write("Resources/Anim/Test.json",
               std::string(R"({"asset": "AnimatorController", )") + GetParam().body + "}");
    // Builds its own world instead of calling Load, which expects the animator to be there
    // afterwards.
    TestWorld w({.contentDir = _dir.Path()});
    try {
        w.LoadJson(
            R"({"objects": [{"name": "Chest", "components": [{"type": "Animator", "_controller": "Anim/Test"}]}]})");
        FAIL() << "loaded";
    } catch (const ContentError& e) {
        // Compares the whole text: the source of the scene, the path to the component's field, the
        // asset, and last the fault itself.
        EXPECT_EQ(std::string(e.what()),
                  std::string("<inline>: Test/Chest/Animator._controller: Anim/Test: ") + GetParam().message);
    }
}

// Faults in a transition are named by its place in the list and its two ends. The "*" as a start
// is accepted as such, since the message complains of the parameter alone.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimatorBrokenController,
    ::testing::Values(
        BrokenCase{"NoStates", R"("states": [])", "no states"},
        BrokenCase{"MissingClip", R"("states": [{"name": "A", "clip": "Nope"}])",
                   "state \"A\": no clip \"Nope\""},
        BrokenCase{"MissingTarget",
                   R"("states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}])",
                   "transitions[0] (A -> B): no state \"B\""},
        BrokenCase{
            "MissingParameter",
            R"("states": [{"name": "A"}], "transitions": [{"from": "*", "to": "A", "conditions": [{"parameter": "Go"}]}])",
            "transitions[0] (* -> A): no parameter \"Go\""},
        BrokenCase{
            "AlwaysTrue",
            R"("states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}])",
            "transitions[0] (A -> B): needs a condition or an exit time, or it would be taken every frame"},
        BrokenCase{
            "EventOutsideClip",
            R"("states": [{"name": "A", "clip": "C"}], "clips": [{"name": "C", "duration": 1, "events": [{"time": 2, "method": "X"}]}])",
            "clip \"C\": event \"X\" at 2 s lies outside the clip (0 to 1 s)"},
        BrokenCase{"ZeroLength",
                   R"("states": [{"name": "A", "clip": "C"}], "clips": [{"name": "C", "duration": 0}])",
                   "clip \"C\": duration must be above 0"},
        BrokenCase{"BadDefault", R"("states": [{"name": "A"}], "defaultState": "Z")",
                   "defaultState: no state \"Z\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimatorTest, BrokenControllerMadeInCodeIsReportedAndLeftInert) {
    Load(kHero);
    auto broken = std::make_shared<AnimatorController>();
    broken->states = {{"A", "NoSuchClip", 1}};
    LogCapture log;
    // A controller set from code throws nothing, unlike one loaded from a file. The fault goes to
    // the log, and the animator is left without a state.
    _animator->SetController(broken);
    _animator->SetTrigger("SwordHit");
    W().Step(1.0f);
    EXPECT_EQ(_animator->CurrentStateName(), "");
    EXPECT_EQ(log.Count("Animator on Hero has a broken controller: <unnamed controller>: state \"A\": no "
                        "clip \"NoSuchClip\""),
              1u);
    // The trigger set on the broken controller and the step after it must add no further errors.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(AnimatorTest, BadCurveInAClipStopsTheLoad) {
    // The keys run from time 1 back to 0, which is the fault the load has to name.
    _dir.Write("Resources/Anim/Test.json",
               R"({"asset": "AnimatorController", "states": [{"name": "A", "clip": "C"}],
        "clips": [{"name": "C", "tracks": [{"path": "", "property": "Scale", "all": [[1, 0], [0, 1]]}]}]})");
    TestWorld w({.contentDir = _dir.Path()});
    try {
        w.LoadJson(
            R"({"objects": [{"name": "Hero", "components": [{"type": "Animator", "_controller": "Anim/Test"}]}]})");
        FAIL() << "loaded";
    } catch (const ContentError& e) {
        // Looks for the two parts that matter, the asset's name and the reason, and leaves the
        // wording around them free.
        EXPECT_NE(std::string(e.what()).find("Anim/Test"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("key times must not decrease"), std::string::npos) << e.what();
    }
}

// ---------------------------------------------------------------- posing only what is seen

// Idle turns the left arm; Swing the right arm and the body's height, and fires Launch.
constexpr const char* kTwins = R"({
  "asset": "AnimatorController",
  "parameters": [{"name": "SwordHit", "type": "Trigger"}],
  "defaultState": "Idle",
  "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Swing", "clip": "Swing"}],
  "transitions": [{"from": "Idle", "to": "Swing", "conditions": [{"parameter": "SwordHit"}]},
                  {"from": "Swing", "to": "Idle", "exitTime": 1}],
  "clips": [
    {"name": "Idle", "duration": 1, "loop": true,
     "tracks": [{"path": "Body/ArmL", "property": "Rotation", "y": [[0, 0], [1, 90]]}]},
    {"name": "Swing", "duration": 0.5, "events": [{"time": 0.2, "method": "Launch"}],
     "tracks": [{"path": "Body/ArmR", "property": "Rotation", "x": [[0, 0], [0.5, 80]]},
                {"path": "Body", "property": "Position", "y": [[0, 0], [0.5, 0.3]]}]}
  ]})";

// Two copies of one model behind the camera's back, one always posed, one only in view: whatever
// the camera sees of the second, and whatever it holds when switched off, is what the first shows.
class AnimatorCullingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Calls().clear();
        _dir.Write("Resources/Anim/Twins.json", kTwins);
        _world = std::make_unique<TestWorld>(lootvale::testing::TestWorldOptions{.contentDir = _dir.Path()});
        RegisterSpies();
        // Builds one copy of the model; the two differ in name, culling mode and side. At z -10
        // both stand behind a camera that sits at the origin and looks along +z.
        auto twin = [](const char* name, const char* culling, float x) {
            return std::string(R"({"name": ")") + name + R"(", "position": [)" + std::to_string(x) +
                   R"(, 0, -10], "components": [{"type": "Animator", "_controller": "Anim/Twins", "_culling": ")" +
                   culling + R"("}, {"type": "EventSpy"}], "children": [{"name": "Body", "children": [
                       {"name": "ArmL"}, {"name": "ArmR"}]}]})";
        };
        _world->LoadJson(R"({"objects": [)" + twin("Always", "AlwaysAnimate", -1) + ", " +
                         twin("Waits", "PoseInView", 1) + "]}");
        always = _world->Find("Always").GetComponent<Animator>().Get();
        waits = _world->Find("Waits").GetComponent<Animator>().Get();
        ASSERT_TRUE(always && waits);
    }
    World& W() { return _world->World(); }
    void Run(float seconds) {
        _world->Step(static_cast<int>(std::lround(seconds / lootvale::testing::kStep)));
    }
    Transform& Bone(const char* twin, const char* path) {
        return _world->Find(std::string(twin) + "/" + path).GetTransform();
    }
    // Compares for exact equality. Both twins go through the same clip times, so a pose made up
    // later must equal the one made frame by frame.
    void ExpectSamePose(const std::string& when) {
        for (const char* path : {"Body", "Body/ArmL", "Body/ArmR"}) {
            EXPECT_EQ(Bone("Always", path).LocalRotation(), Bone("Waits", path).LocalRotation())
                << path << ", " << when;
            EXPECT_EQ(Bone("Always", path).LocalPosition(), Bone("Waits", path).LocalPosition())
                << path << ", " << when;
        }
    }

    TempDir _dir;
    std::unique_ptr<TestWorld> _world;
    Animator* always = nullptr;
    Animator* waits = nullptr;
};

TEST_F(AnimatorCullingTest, WhatTheCameraSeesIsPosedAsIfAlwaysPosed) {
    Run(0.1f);
    ExpectSamePose("no camera: everything is seen");

    SceneObject& eyeObject = W().CreateObject("Eye");
    Camera& eye = eyeObject.AddComponent<Camera>();
    eyeObject.AddComponent<CameraBrain>();
    // The pose from when everything counted as seen. The twin out of view must stay at it until it
    // is seen again.
    const glm::quat held = Bone("Waits", "Body/ArmL").LocalRotation();
    Run(0.3f);
    EXPECT_NE(Bone("Always", "Body/ArmL").LocalRotation(), held);
    EXPECT_EQ(Bone("Waits", "Body/ArmL").LocalRotation(), held) << "behind the camera: not posed";
    EXPECT_TRUE(waits->PoseOwed());

    // Out of view, the state machine and its events go on: Idle's end pose of the left arm, which
    // Swing leaves alone, and Swing's pose where Play leaves it, are still shown.
    always->SetTrigger("SwordHit");
    waits->SetTrigger("SwordHit");
    // Far enough for Launch at 0.2 s but short of the swing's end at 0.5 s, so Play below leaves
    // the swing partway.
    Run(0.3f);
    EXPECT_EQ(waits->CurrentStateName(), "Swing");
    ASSERT_EQ(Calls().size(), 2u) << "both launched";
    EXPECT_EQ(Calls()[1].method, "Launch");
    always->Play("Idle");
    waits->Play("Idle");
    Run(0.25f);

    // The brain cuts to a shot facing them while the camera steps, after the animators: they
    // are posed in the frame the camera first sees them.
    SceneObject& shot = W().CreateObject("Shot");
    shot.GetTransform().SetEulerAngles({0, 180, 0});
    VirtualCamera& facing = shot.AddComponent<VirtualCamera>();
    // A single step, so the cut, the first sight of the twins and the owed pose all fall into the
    // same frame.
    _world->Step();
    ASSERT_NEAR(eye.Forward().z, -1, 1e-5f) << "the camera faces them";
    EXPECT_FALSE(waits->PoseOwed());
    // Covers what was skipped while unseen: the right arm and body where the swing was left, and
    // the left arm as Idle has it now.
    ExpectSamePose("seen after a cut");
    // Takes the shot out of play before the camera is turned away by hand, as the brain would
    // otherwise go on following it.
    facing.SetEnabled(false);

    eye.GetTransform().SetEulerAngles({0, 0, 0});
    always->SetTrigger("SwordHit");
    waits->SetTrigger("SwordHit");
    Run(0.35f);
    EXPECT_TRUE(waits->PoseOwed());
    _world->Find("Always").SetActive(false);
    _world->Find("Waits").SetActive(false);
    // No step runs between switching off and this check, so the owed pose has to be made up while
    // the object is being deactivated.
    ExpectSamePose("switched off unseen, mid swing");

    // Destroyed while it owes a pose: its bones go first, and nothing looks for them.
    _world->Find("Waits").SetActive(true);
    Run(0.1f);
    // Makes sure a pose is really owed, without which the check after the destruction would show
    // nothing.
    ASSERT_TRUE(waits->PoseOwed());
    LogCapture log;
    W().Destroy(_world->Find("Waits"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

// ---------------------------------------------------------------- particles and impulses

// A looping clip's time is fmod's to the bit: at each loop's end and a hair either side of it, far
// into play, and over a sweep of times and lengths.
TEST(LoopTime, IsFmodToTheBit) {
    // The special inputs: a negative time, a zero length (for which fmod gives NaN), a negative
    // length and a zero time.
    std::vector<std::pair<double, double>> cases = {{-0.25, 1.0}, {1.0, 0.0}, {1.0, -0.4}, {0.0, 0.6}};
    for (double length : {0.6, 1.0, 1.0 / 3.0, 0.7333333, 2.5, 1e-3}) {
        // The ends of passes are where a rounded division picks the wrong pass. At 1e17 the number
        // of passes is beyond what a double can hold exactly.
        for (double k : {1.0, 2.0, 3.0, 7.0, 1000.0, 123456.0, 1e9, 1e17}) {
            const double end = k * length;
            cases.push_back({end, length});
            cases.push_back({std::nextafter(end, 0.0), length});
            cases.push_back({std::nextafter(end, 1e300), length});
        }
    }
    // A fixed start makes the sequence of pseudo-random cases the same on each run, so a failure
    // can be repeated.
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 100000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The shift leaves 53 bits, which the scaling turns into a value from 0 up to 1, giving
        // times below 10000 s. Lengths run from 0.05 to 3.047 s.
        cases.push_back({static_cast<double>(x >> 11) * 0x1.0p-53 * 1e4,
                         0.05 + static_cast<double>((x >> 20) % 1000) * 0.003});
    }
    size_t wrong = 0;
    for (auto [time, length] : cases) {
        const double want = std::fmod(time, length), got = LoopTime(time, length);
        // Compared as bits, since == would take -0.0 for 0.0 and would never find one NaN equal to
        // another.
        if (std::bit_cast<uint64_t>(want) == std::bit_cast<uint64_t>(got)) continue;
        // Prints the first mismatch alone; the total at the end tells how many there were.
        if (wrong++ == 0)
            ADD_FAILURE() << "LoopTime(" << time << ", " << length << ") = " << got << ", fmod " << want;
    }
    EXPECT_EQ(wrong, 0u) << "of " << cases.size();
}

TEST(ParticleEffect, BurstRateLifetimeAndStop) {
    TestWorld w;
    auto& fx = w->CreateObject("Fx").AddComponent<ParticleEffect>();
    fx._playOnEnable = false;
    fx._burst = 5;
    fx._rate = 60;
    fx._lifetime = 0.5f;
    fx._duration = 1;
    fx._maxParticles = 40;
    fx.Play();
    // The burst comes with Play itself, before any step has run.
    EXPECT_EQ(fx.Particles().size(), 5u);
    w.Step(15);  // 0.25 s: the burst plus 15
    EXPECT_EQ(fx.Particles().size(), 20u);
    // 61 frames in all, just past the duration of 1 s. Playing has ended, but the last particles
    // are younger than 0.5 s, so the effect is still alive.
    w.Step(46);  // past the duration: emission ended, the cap held all along
    EXPECT_FALSE(fx.IsPlaying());
    EXPECT_LE(fx.Particles().size(), 40u);
    EXPECT_TRUE(fx.IsAlive());
    w.Step(30);
    EXPECT_FALSE(fx.IsAlive()) << "the last particles outlived their lifetime";
    // A spent effect rests; playing it again brings it back to life.
    fx.Play();
    w.Step(15);
    // The same count as after the first Play, so no time or particles are left over from the
    // earlier run.
    EXPECT_EQ(fx.Particles().size(), 20u);
}

TEST(ParticleEffect, LoopsAndLeavesTheGameRandomnessAlone) {
    TestWorld w;
    Random::Seed(9);
    const int expected = Random::Range(0, 1000000);
    // Seeds again so that the next draw should repeat the expected one. If the effect took its
    // numbers from the same source, the draw at the end would come out different.
    Random::Seed(9);
    auto& fx = w->CreateObject("Fx").AddComponent<ParticleEffect>();
    fx._loop = true;
    fx._duration = 0.5f;
    fx._burst = 3;
    fx._rate = 0;
    fx._lifetime = 10;
    fx.Play();
    // Bursts of 3 come at 0, 0.5 and 1 s, which makes 9. The rate is 0 and the lifetime 10 s, so
    // nothing else is added and none has died.
    w.Step(61);  // two loops ended: three bursts in all
    EXPECT_EQ(fx.Particles().size(), 9u);
    EXPECT_TRUE(fx.IsPlaying());
    EXPECT_EQ(Random::Range(0, 1000000), expected);
    const glm::vec3 p = fx.Particles().front().position;
    EXPECT_GT(p.y, 0) << "flies up the cone";
    // Passing true removes the living particles as well.
    fx.Stop(true);
    EXPECT_TRUE(fx.Particles().empty());
}

TEST(CameraImpulses, ImpulseFadesOut) {
    TestWorld w;
    auto& o = w->CreateObject("Enemy");
    auto& source = o.AddComponent<ImpulseSource>();
    source._duration = 0.5f;
    source.GenerateImpulse(2);
    auto& impulses = w->Service<CameraImpulses>();
    EXPECT_NEAR(impulses.Offset().y, 2, 1e-5f) << "full strength at once";
    w.Step(15);
    // Halfway through the duration at most a quarter of the strength may be left: 2 * 0.25 is 0.5.
    // The absolute value lets the offset point either way.
    EXPECT_LT(std::abs(impulses.Offset().y), 2 * 0.25f + 1e-4f);
    w.Step(15);
    // At the end of the duration the offset is exactly zero, not merely small, and the impulse is
    // no longer counted as active.
    EXPECT_EQ(impulses.Offset(), glm::vec3(0));
    EXPECT_EQ(impulses.ActiveCount(), 0u);
}

}  // namespace
}  // namespace lootvale::platform

/*
 * Drives one machine through changes between spy states that append their notifications to a
 * shared log, then compares the log's exact order and the machine's current state. The log tells
 * an exit from its absence, which the current state alone cannot. Each spy also checks during
 * Enter that the machine already reports it as current. Beyond plain changes, the tests cover a
 * missing successor, a dropped current state and a state destroyed while still referenced.
 */
#include "showcase/StateMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lootvale::core::state_machine {
namespace {

using Calls = std::vector<std::string>;

// Records its notifications as "<name>.Enter" / "<name>.Exit", and whether Enter already saw
// itself as the machine's current state.
class SpyState : public State {
public:
    // Keeps a reference to the log, so the log must outlive the state. The fixture declares
    // `calls` first for that reason: members are destroyed in reverse order.
    SpyState(std::string name, Calls& calls) : _name(std::move(name)), _calls(calls) {}
    void Enter() override {
        _calls.push_back(_name + ".Enter");
        // Has to be read inside Enter: afterwards the state would be current whichever came first,
        // the assignment or the call.
        sawItselfCurrent = StateMachine && StateMachine->CurrentState() == this;
    }
    void Exit() override { _calls.push_back(_name + ".Exit"); }
    // A state that moves on by itself from its per-frame step, as an owner's states would.
    void Update() override {
        if (advanceOnUpdate && StateMachine) StateMachine->NextState();
    }
    bool sawItselfCurrent = false;
    bool advanceOnUpdate = false;

private:
    std::string _name;
    Calls& _calls;
};

struct StateMachineTest : ::testing::Test {
    StateMachineTest() {
        // Gives each state the machine it reaches through its StateMachine member, which both
        // Enter and Update of the spy use.
        for (State* s : {static_cast<State*>(&a), static_cast<State*>(&b), static_cast<State*>(&c)}) s->Initialize(machine);
    }
    Calls calls;
    StateMachine machine;
    SpyState a{"a", calls}, b{"b", calls}, c{"c", calls};
};

TEST_F(StateMachineTest, ChangesExitTheOldStateBeforeTheNewOneEntersAsCurrent) {
    EXPECT_EQ(machine.CurrentState(), nullptr);
    machine.Init(a);
    machine.ChangeState(b);
    EXPECT_EQ(calls, (Calls{"a.Enter", "a.Exit", "b.Enter"}));
    EXPECT_EQ(machine.CurrentState(), &b);
    EXPECT_TRUE(a.sawItselfCurrent);
    EXPECT_TRUE(b.sawItselfCurrent);
}

TEST_F(StateMachineTest, InitOverACurrentStateDoesNotExitIt) {
    machine.Init(a);
    machine.Init(b);
    EXPECT_EQ(calls, (Calls{"a.Enter", "b.Enter"}));
    EXPECT_EQ(machine.CurrentState(), &b);
}

TEST_F(StateMachineTest, NextStateFollowsTheSuccessorAndFailsWithoutOneLeavingTheStateAsItWas) {
    a.SetNextState(&b);
    EXPECT_EQ(a.NextState.Get(), &b);
    machine.Init(a);
    a.advanceOnUpdate = true;
    // Goes through the state's own step: a's Update calls NextState on the machine, which follows
    // a's successor to b.
    machine.CurrentState()->Update();
    EXPECT_EQ(machine.CurrentState(), &b);
    EXPECT_EQ(calls, (Calls{"a.Enter", "a.Exit", "b.Enter"}));

    try {
        machine.NextState();
        FAIL() << "NextState without a successor must fail";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Next state is null!");
    }
    EXPECT_EQ(machine.CurrentState(), &b);
    // Still the three entries from before the failed call, so the missing successor is noticed
    // before the current state is exited.
    EXPECT_EQ(calls.size(), 3u);  // b was not exited

    a.SetNextState(nullptr);
    EXPECT_FALSE(a.NextState);
}

TEST_F(StateMachineTest, NextStateWithoutACurrentStateFails) {
    EXPECT_THROW(machine.NextState(), std::logic_error);
    EXPECT_TRUE(calls.empty());
}

TEST_F(StateMachineTest, DroppingTheCurrentStateExitsNothingAndTheNextChangeOnlyEnters) {
    machine.Init(a);
    calls.clear();
    machine.DropCurrentState();
    EXPECT_EQ(machine.CurrentState(), nullptr);
    machine.ChangeState(c);
    EXPECT_EQ(calls, (Calls{"c.Enter"}));
}

TEST_F(StateMachineTest, AStateThatIsGoneReadsAsNoCurrentStateOrSuccessor) {
    // The temporary writes to its own log, leaving `calls` with just what b and a do.
    Calls local;
    auto temporary = std::make_unique<SpyState>("t", local);
    a.SetNextState(temporary.get());
    machine.Init(*temporary);
    // Destroyed while it is both the current state and a's successor; both references must then
    // read as empty instead of dangling.
    temporary.reset();
    EXPECT_EQ(machine.CurrentState(), nullptr);
    EXPECT_FALSE(a.NextState);
    machine.ChangeState(b);  // nothing to exit
    EXPECT_EQ(calls, (Calls{"b.Enter"}));
}

}  // namespace
}  // namespace lootvale::core::state_machine

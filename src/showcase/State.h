#pragma once
// One state of a StateMachine: a plain object (not a component) with enter and exit
// notifications and an optional successor. The owner creates its states, calls Initialize on each,
// and forwards its own per-frame and per-physics steps to the current state.

#include "platform/Handle.h"

namespace lootvale::core::state_machine {

class StateMachine;

class State : public platform::Trackable {
public:
    ~State() override = default;

    // The successor StateMachine::NextState() moves to; empty at first.
    platform::Ref<State> NextState;

    // Remembers the machine this state belongs to.
    virtual void Initialize(state_machine::StateMachine& stateMachine);
    virtual void Enter() {}
    virtual void Exit() {}
    // The owner's per-frame step, forwarded.
    virtual void Update() {}
    // The owner's per-physics step, forwarded.
    virtual void PhysicsUpdate() {}

    // Empty clears the successor.
    void SetNextState(State* nextState) { NextState = platform::Ref<State>(nextState); }

protected:
    State() = default;

    // The machine given to Initialize; empty before it, or once the machine is gone.
    platform::Ref<state_machine::StateMachine> StateMachine;
};

}  // namespace lootvale::core::state_machine

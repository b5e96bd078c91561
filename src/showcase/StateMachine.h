#pragma once
// A minimal state machine over plain State objects: a current state and explicit changes. Every
// change is the old state's Exit(), then the switch, then the new state's Enter(), so Enter()
// already sees its state as CurrentState(). The machine never calls Initialize or the step
// operations; the owner does. States are held weakly: a destroyed current state reads as empty.

#include "platform/Handle.h"
#include "showcase/State.h"

namespace lootvale::core::state_machine {

class StateMachine : public platform::Trackable {
public:
    static constexpr const char* kNoNextState = "Next state is null!";

    State* CurrentState() const { return _currentState.Get(); }

    // Makes `initState` current and enters it; a state that was current gets no Exit().
    void Init(State& initState);
    // Exits the current state (when there is one), then makes `newState` current and enters it.
    void ChangeState(State& newState);
    // Moves to the current state's successor as ChangeState does. Throws
    // std::logic_error("Next state is null!") and changes nothing (no Exit()) when there is no
    // current state or it has no successor.
    void NextState();
    // No current state afterwards; nothing is exited.
    void DropCurrentState() { _currentState.Reset(); }

private:
    platform::Ref<State> _currentState;
};

}  // namespace lootvale::core::state_machine

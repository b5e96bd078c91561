/*
 * Switches states synchronously, calling Exit() and Enter() around the change of one current
 * reference.
 */
#include "showcase/StateMachine.h"

#include <stdexcept>

namespace lootvale::core::state_machine {

void StateMachine::Init(State& initState) {
    _currentState = platform::Ref<State>(&initState);
    initState.Enter();
}

void StateMachine::ChangeState(State& newState) {
    if (State* current = _currentState.Get()) current->Exit();
    _currentState = platform::Ref<State>(&newState);
    newState.Enter();
}

void StateMachine::NextState() {
    State* current = _currentState.Get();
    // Read before Exit(), so a successor set during Exit() does not affect this move.
    State* next = current ? current->NextState.Get() : nullptr;
    // Tested before Exit(), so a failed move leaves the current state entered.
    if (!next) throw std::logic_error(kNoNextState);
    current->Exit();
    _currentState = platform::Ref<State>(next);
    next->Enter();
}

}  // namespace lootvale::core::state_machine

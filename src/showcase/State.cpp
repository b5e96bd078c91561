/*
 * Records which machine a state belongs to, through a reference that empties with the machine.
 */
#include "showcase/State.h"

#include "showcase/StateMachine.h"

namespace lootvale::core::state_machine {

void State::Initialize(state_machine::StateMachine& stateMachine) {
    // The member StateMachine hides the class of the same name here, hence the namespace
    // qualifier.
    StateMachine = platform::Ref<state_machine::StateMachine>(&stateMachine);
}

}  // namespace lootvale::core::state_machine

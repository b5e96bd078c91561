#pragma once
// Sits on the object with the actor's animation controller, so that attack clips can call
// Launch at their release frame; the armed attack follows Throw.

#include "platform/Component.h"
#include "platform/Event.h"

namespace lootvale::core::character::attacks {

class AttackLauncher : public platform::Component {
public:
    // Raised by Launch (not raised when nothing follows it).
    platform::Event<> Throw;

    // The release frame: called by animation events named "Launch".
    void Launch() { Throw.Invoke(); }
};

}  // namespace lootvale::core::character::attacks

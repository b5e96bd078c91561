#pragma once
// A scene marker whose disabling ends stage 2 of the tutorial: whenever a marker stops being
// enabled and active (switched off, its object hidden, or destroyed) it raises Stage2Done.

#include "platform/Component.h"
#include "platform/Event.h"

namespace lootvale::core::tutor {

class TutorMarker : public platform::Component {
public:
    // Shared by every marker for the whole run of the program, across scenes.
    static platform::Event<> Stage2Done;

    void OnDisable() override;
};

}  // namespace lootvale::core::tutor

/*
 * Passes a marker's disabling on to the subscribers of one static event.
 */
#include "tutorial/TutorMarker.h"

namespace lootvale::core::tutor {

platform::Event<> TutorMarker::Stage2Done;

void TutorMarker::OnDisable() { Stage2Done.Invoke(); }

}  // namespace lootvale::core::tutor

#pragma once
// The tutorial's popup: a plain popup of kind Tutor, opened and closed by the tutorial.

#include "ui/Popup.h"

namespace lootvale::core::ui {

class TutorPopup : public Popup {};

}  // namespace lootvale::core::ui

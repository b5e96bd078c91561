/*
 * Looks up a text's widget through RequireWidget, storing no reference.
 */
#include "platform/Text.h"

#include "platform/Widget.h"

namespace lootvale::platform {

Widget& Text::GetWidget() { return RequireWidget(*this); }

// Result dropped; GetWidget asks again.
void Text::OnCreate() { RequireWidget(*this); }

}  // namespace lootvale::platform

/*
 * Passes the percentage to an image; both inherited SetAmount() overloads end here.
 */
#include "ui/UiProgressBar.h"

#include "platform/Image.h"

namespace lootvale::core::ui {

void UiProgressBar::SetPercent(float percent) {
    if (auto* image = _image.Get()) image->SetFillAmount(percent);
}

}  // namespace lootvale::core::ui

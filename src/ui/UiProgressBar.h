#pragma once
// A progress bar shown by an image's fill amount instead of a scaled fill area.

#include "platform/Handle.h"
#include "ui/ProgressBar.h"

namespace lootvale::game {
void RegisterScreenTypes();
}
namespace lootvale::platform {
class Image;
}

namespace lootvale::core::ui {

class UiProgressBar : public ProgressBar {
public:
    // The image's fill amount = percent (the image keeps it within 0..1).
    void SetPercent(float percent) override;

protected:
    platform::Ref<platform::Image> _image;

private:
    friend void lootvale::game::RegisterScreenTypes();
};

}  // namespace lootvale::core::ui

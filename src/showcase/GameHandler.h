#pragma once
// The screenshot key: Space saves a 1024x768 picture of the main camera (see ScreenshotHandler).

#include "platform/Component.h"

namespace lootvale {

class GameHandler : public platform::Component {
public:
    static constexpr int kScreenshotWidth = 1024;
    static constexpr int kScreenshotHeight = 768;

    void OnUpdate() override;
};

}  // namespace lootvale

/*
 * Routes a Space press to ScreenshotHandler through its static entry point, so this component
 * holds no handler reference.
 */
#include "showcase/GameHandler.h"

#include "platform/World.h"
#include "showcase/ScreenshotHandler.h"

namespace lootvale {

void GameHandler::OnUpdate() {
    if (GetWorld().GetInput().GetKeyDown(platform::KeyCode::Space))
        ScreenshotHandler::TakeScreenshot_Static(kScreenshotWidth, kScreenshotHeight);
}

}  // namespace lootvale

/*
 * Runs the registration step of each render type once per process, however often it is called.
 */
#include "platform/MeshGroup.h"
#include "platform/MeshRenderer.h"
#include "platform/PlatformTypes.h"
#include "platform/WorldBar.h"
#include "platform/WorldLabel.h"
#include "platform/render/IconAtlas.h"

namespace lootvale::platform {

void RegisterRenderTypes() {
    static bool done = false;
    if (done) return;
    // Set before the calls, so a nested call returns at once.
    done = true;
    MeshRenderer::Register();
    MeshGroup::Register();
    WorldLabel::Register();
    WorldBar::Register();
    render::RegisterIconTypes();
}

}  // namespace lootvale::platform

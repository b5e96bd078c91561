/*
 * Publishes each new holder through the static `Instance`, so the one created last wins, and looks
 * up its virtual camera once.
 */
#include "presentation/MainVirtualCamera.h"

#include "platform/SceneObject.h"
#include "platform/VirtualCamera.h"

namespace lootvale::core::camera_blends {

platform::Ref<MainVirtualCamera> MainVirtualCamera::Instance;

void MainVirtualCamera::OnCreate() {
    Instance = this;
    _virtualCamera = GetComponent<platform::VirtualCamera>();
}

}  // namespace lootvale::core::camera_blends

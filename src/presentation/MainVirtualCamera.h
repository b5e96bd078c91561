#pragma once
// A handle on the virtual camera that normally drives the view. The smithy switches it off so its
// own camera takes over; the craft screen switches it back on.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::platform {
class VirtualCamera;
}

namespace lootvale::core::camera_blends {

class MainVirtualCamera : public platform::Component {
public:
    // The holder of the current scene; set at creation, never cleared.
    static platform::Ref<MainVirtualCamera> Instance;

    // The virtual camera on this object; empty when the object has none.
    const platform::Ref<platform::VirtualCamera>& VirtualCamera() const { return _virtualCamera; }

    void OnCreate() override;

private:
    platform::Ref<platform::VirtualCamera> _virtualCamera;
};

}  // namespace lootvale::core::camera_blends

#pragma once
// The scene-wide parent of dropped items. Registers itself at creation; never unregisters.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Transform.h"

namespace lootvale::core::items {

class DroppedItemsParent : public platform::Component {
public:
    // The one registered in the running scene (the last created).
    static inline platform::Ref<DroppedItemsParent> _instance;

    // The registered instance's transform; null when there is none (or it is gone).
    static platform::Transform* Transform() {
        DroppedItemsParent* instance = _instance.Get();
        return instance ? &instance->GetTransform() : nullptr;
    }

    void OnCreate() override { _instance = platform::Ref<DroppedItemsParent>(this); }
};

}  // namespace lootvale::core::items

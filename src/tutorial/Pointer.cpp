#include "tutorial/Pointer.h"

#include "platform/SceneObject.h"
#include "platform/Transform.h"

namespace lootvale::core::pointer {

platform::Ref<Pointer> Pointer::Instance;

void Pointer::OnCreate() { Instance = platform::Ref<Pointer>(this); }

void Pointer::OnAfterUpdate() {
    platform::Transform& self = GetTransform();
    platform::SceneObject* arrow = self.ChildCount() > 0 ? &self.GetChild(0)->Object() : nullptr;
    const bool shown = arrow && arrow->ActiveSelf();
    if (const interfaces::IPointerTarget* target = _target.Get()) {
        if (arrow && !shown) arrow->SetActive(true);
        // Our own height, so a target above or below never tilts the arrow. A target straight
        // above or below leaves the arrow as it was (LookAt ignores a zero direction).
        const glm::vec3 p = target->Position();
        self.LookAt({p.x, self.Position().y, p.z}, {0, 1, 0});
    } else if (shown) {
        arrow->SetActive(false);
    }
}

}  // namespace lootvale::core::pointer

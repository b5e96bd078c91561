#include "platform/CharacterBody.h"
#include "platform/Collider.h"
#include "platform/PlatformTypes.h"

namespace lootvale::platform {

void RegisterCollisionTypes() {
    // The base first: the shapes name it as theirs.
    Collider::Register();
    SphereCollider::Register();
    BoxCollider::Register();
    CapsuleCollider::Register();
    CharacterBody::Register();
}

}  // namespace lootvale::platform

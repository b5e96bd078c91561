#pragma once
// Something the player can use by walking up to it (the village buildings). Implementers are
// components, so a Ref<IInteractable> reads as empty once the thing is destroyed.

namespace lootvale::core::interfaces {

class IInteractable {
public:
    virtual ~IInteractable() = default;
    virtual void Interact() = 0;
};

}  // namespace lootvale::core::interfaces

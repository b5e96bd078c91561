#include "characters/AnimationManager.h"

#include <array>

#include "platform/Animator.h"
#include "platform/SceneObject.h"

namespace lootvale::core::character {

void AnimationManager::OnCreate() {
    // The controller usually sits on the visible model, a child. Inactive children count: during
    // a scene load the model may not be marked active yet when its parent is created.
    _animationController = GetComponentInChildren<platform::Animator>(true);
}

platform::Animator* AnimationManager::Controller() { return _animationController.Get(); }

void AnimationManager::SetRunning(bool isRunning) {
    if (auto* a = Controller()) a->SetBool(IsRun, isRunning);
}

void AnimationManager::Death() {
    if (auto* a = Controller()) a->SetTrigger(Death1);
}

void AnimationManager::Impact() {
    if (auto* a = Controller()) a->SetTrigger(Impact1);
}

void AnimationManager::Attack(int attackId) {
    static constexpr std::array<uint32_t, 5> kTriggers{SwordAttack, BowAttack, CrossbowAttack, GlavieAttack,
                                                       EnemyAttack};
    if (attackId < 0 || attackId >= static_cast<int>(kTriggers.size())) return;
    if (auto* a = Controller()) a->SetTrigger(kTriggers[attackId]);
}

}  // namespace lootvale::core::character

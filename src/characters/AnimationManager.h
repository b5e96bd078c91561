#pragma once
// Drives an actor's animation controller: the run flag, the impact and death triggers, and one
// attack trigger per weapon animation id.

#include <cstdint>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Random.h"

namespace lootvale::platform {
class Animator;
}

namespace lootvale::core::character {

class AnimationManager : public platform::Component {
public:
    static constexpr uint32_t IsRun = platform::NameHash("IsRun");
    static constexpr uint32_t Impact1 = platform::NameHash("Impact");
    static constexpr uint32_t Death1 = platform::NameHash("Death");
    static constexpr uint32_t SwordAttack = platform::NameHash("SwordHit");
    static constexpr uint32_t BowAttack = platform::NameHash("BowAttack");
    static constexpr uint32_t CrossbowAttack = platform::NameHash("CrossbowAttack");
    static constexpr uint32_t GlavieAttack = platform::NameHash("GlavieAttack");
    static constexpr uint32_t EnemyAttack = platform::NameHash("EnemyAttack");

    void OnCreate() override;

    void SetRunning(bool isRunning);
    void Death();
    void Impact();
    // 0 sword, 1 bow, 2 crossbow, 3 glaive, 4 enemy; any other id sets nothing.
    void Attack(int attackId);

private:
    platform::Animator* Controller();

    platform::Ref<platform::Animator> _animationController;
};

}  // namespace lootvale::core::character

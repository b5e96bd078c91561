#pragma once
// The collision world of one World (world.Service<Physics>()): every enabled collider of an
// active object in a uniform grid over the ground plane (the broadphase), with Bullet's collision
// module for the exact tests (sweeps, rays, penetration); sphere overlaps, ray casts, the moves of
// character bodies, trigger entry/exit and pointer press/release.
//
// Once per frame, in FramePhase::Physics, the service
//   1. copies the placement of every collider whose transform (or a parent's) or shape fields
//      changed since it was last copied (objects move freely by transform);
//   2. finds the trigger contacts: a trigger and another collider of another object touching,
//      where at least one side is a character body, is on an object with one, or is `_moving`;
//   3. reports the exits, then the entries, each pair once, ordered by the colliders' registration
//      order: OnTriggerExit/OnTriggerEnter(other) on every component of both objects, then the
//      trigger subscriptions (TriggerSubscription.h). A collider that is disabled, or whose
//      object is deactivated or destroyed, leaves its contacts silently: no exit is reported.
//   4. routes the pointer: when it goes down and no widget claimed it (the UI routes in
//      FramePhase::Input, so its claim is already known), casts the pick ray through the pixel and
//      calls OnPointerPress() on every component of the hit collider's object; when it goes up,
//      OnPointerRelease() on the object the press began on, if it is still there and active.
//
// Within a frame queries see placements and layers as of the frame start, plus bodies moved by
// CharacterBody::Move and colliders enabled or reshaped since (an object moved out of a wanted layer
// is left out at once; one moved into it is found from the next frame). Queries made outside a frame
// (tests, tools) sync first. SyncTransforms() catches up by hand.

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Content.h"
#include "platform/Handle.h"
#include "platform/TriggerSubscription.h"

namespace lootvale::platform {

class World;
class Collider;
class CharacterBody;
class SceneObject;

struct Ray {
    glm::vec3 origin{0, 0, 0};
    glm::vec3 direction{0, 0, 1};
};

struct RaycastHit {
    Ref<Collider> collider;
    glm::vec3 point{0, 0, 0};
    glm::vec3 normal{0, 0, 0};
    float distance = 0;
};

enum class QueryTriggers { Include, Ignore };

inline constexpr LayerMask kAllLayers{0xFFFFFFFFu};

class Physics {
public:
    explicit Physics(World& world);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // ---- queries (static forms use the world's service) ----
    // Colliders touching the sphere whose object's layer is in `mask`, triggers included unless
    // asked otherwise, in registration order. `out` is cleared first; with enough capacity the
    // call allocates nothing. A negative or non-finite radius finds nothing.
    static void OverlapSphere(World& world, glm::vec3 center, float radius, LayerMask mask,
                              std::vector<Ref<Collider>>& out,
                              QueryTriggers triggers = QueryTriggers::Include);
    static std::vector<Ref<Collider>> OverlapSphere(World& world, glm::vec3 center, float radius,
                                                    LayerMask mask,
                                                    QueryTriggers triggers = QueryTriggers::Include);
    // The nearest collider the ray meets within maxDistance; empty for a zero direction, a
    // non-positive distance, or no hit. A ray starting inside a collider does not hit it.
    static std::optional<RaycastHit> Raycast(World& world, glm::vec3 origin, glm::vec3 direction,
                                             float maxDistance, LayerMask mask,
                                             QueryTriggers triggers = QueryTriggers::Include);
    // A mask of the named layers of the world's content; an unknown name is left out with an error in the
    // log.
    static LayerMask MaskOf(World& world, std::initializer_list<std::string_view> layerNames);

    void OverlapSphere(glm::vec3 center, float radius, LayerMask mask, std::vector<Ref<Collider>>& out,
                       QueryTriggers triggers = QueryTriggers::Include);
    std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                      LayerMask mask, QueryTriggers triggers = QueryTriggers::Include);

    // ---- pointer ----
    // Turns a pointer pixel (origin bottom left) into a world ray; installed by the camera code.
    // Capture handles, not raw pointers: the provider may outlive what it looks through.
    void SetPickRay(std::function<std::optional<Ray>(glm::vec2 pixel)> provider);
    // Layers the pointer can press (all by default).
    void SetPickMask(LayerMask mask) { _pickMask = mask; }
    // The object the current press began on, empty when none.
    Ref<SceneObject> PressedObject() const { return _pressed; }

    // Brings every collider's placement and shape up to date with its transform and fields.
    void SyncTransforms();
    size_t ColliderCount() const;

    // What the collision work cost, counted since the last ResetStats (benchmarks and tests).
    struct Stats {
        uint64_t frames = 0;          // physics frame steps
        uint64_t movers = 0;          // summed per frame: colliders that move (bodies, `_moving`, on a body's object)
        uint64_t triggerPairs = 0;    // pairs the grid handed to trigger detection for a touching test
        uint64_t staticPairs = 0;     // grid candidates trigger detection looked at with no moving side (stays 0)
        uint64_t movePairs = 0;       // per character move: colliders near enough that might stop it
        uint64_t exactTests = 0;      // shape tests a move considered (every pass)
        uint64_t culledTests = 0;     // of those, ruled out by the cheap geometry test before Bullet
        uint64_t overlapQueries = 0;  // OverlapSphere calls
        uint64_t overlapCandidates = 0;  // colliders those calls tested exactly
        uint64_t copied = 0;  // placements copied from a transform or fields (unchanged ones are skipped)
        uint64_t restingMoves = 0;  // moves of no displacement answered without a test (nothing near changed)
        uint64_t blockedMoves = 0;  // moves blocked where they stood, asked again and answered without a test
        uint64_t gridRebuilds = 0;  // times the grid was built again after a level left its cells behind
    };
    const Stats& GetStats() const;
    void ResetStats();
    TriggerSubscriptions& Subscriptions() { return *_subscriptions; }

    // ---- used by Collider and CharacterBody ----
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Refresh(Collider& collider);
    struct MoveResult {
        glm::vec3 moved{0, 0, 0};
        bool grounded = false;
    };
    MoveResult MoveBody(CharacterBody& body, glm::vec3 displacement);

private:
    struct Impl;
    void FrameStep();
    void DetectTriggerContacts();
    void ReportTriggerContacts();
    void RoutePointer();

    World& _world;
    std::unique_ptr<Impl> _impl;
    std::shared_ptr<TriggerSubscriptions> _subscriptions;
    std::function<std::optional<Ray>(glm::vec2)> _pickRay;
    LayerMask _pickMask = kAllLayers;
    Ref<SceneObject> _pressed;
};

}  // namespace lootvale::platform

#include "platform/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>

#include "platform/Animator.h"
#include "platform/CameraBrain.h"
#include "platform/SceneObject.h"
#include "platform/VirtualCamera.h"
#include "platform/World.h"

namespace lootvale::platform {

// ---------------------------------------------------------------- camera

Ref<Camera> Camera::Main(World& world) {
    auto* system = world.FindService<CameraSystem>();
    return Ref<Camera>(system ? system->Main() : nullptr);
}

glm::vec3 Camera::Position() const { return GetTransform().Position(); }
glm::vec3 Camera::Forward() const {
    // Every health bar of a crowd asks each frame, and the camera moves once a frame at most.
    const Transform& t = GetTransform();
    if (_forwardAt == 0 || t.ChangedSince(_forwardAt)) {
        _forward = t.Forward();
        _forwardAt = Transform::TakeChangeStamp();
    }
    return _forward;
}

glm::ivec2 Camera::PixelSize() const {
    if (_target && _target->width > 0 && _target->height > 0) return {_target->width, _target->height};
    const Input& input = GetWorld().GetInput();
    // At least 1 in each direction, so Aspect and the pixel conversions never divide by zero.
    return {std::max(1, input.ScreenWidth()), std::max(1, input.ScreenHeight())};
}

float Camera::Aspect() const {
    glm::ivec2 size = PixelSize();
    return static_cast<float>(size.x) / static_cast<float>(size.y);
}

float Camera::TanHalfFov() const {
    // Keeps the tangent finite and above zero. The limits must match those in ProjectionMatrix, or
    // rays would miss what is drawn under the pixel.
    float fov = std::clamp(_fieldOfView, 0.01f, 179.0f);
    return std::tan(glm::radians(fov) * 0.5f);
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    // The inverse of the camera's placement: move by minus the position first, then undo the
    // rotation. The conjugate is the inverse only for a rotation of unit length.
    return glm::mat4_cast(glm::conjugate(t.Rotation())) * glm::translate(glm::mat4(1), -t.Position());
}

glm::mat4 Camera::ProjectionMatrix() const {
    float fov = std::clamp(_fieldOfView, 0.01f, 179.0f);
    return glm::perspectiveLH_NO(glm::radians(fov), Aspect(), _near, _far);
}

// Both directions work in the camera's own axes rather than by inverting the projection: exact,
// and independent of how far the far plane is.
Ray Camera::ScreenPointToRay(glm::vec2 pixel) const {
    const glm::ivec2 size = PixelSize();
    const float ndcX = 2 * pixel.x / static_cast<float>(size.x) - 1;
    const float ndcY = 2 * pixel.y / static_cast<float>(size.y) - 1;
    const float tanHalf = TanHalfFov();
    // A point at depth 1 in camera axes. With a 60 degree field of view and a square target, the
    // middle of the right edge has ndcX 1 and ndcY 0, giving about (0.577, 0, 1).
    const glm::vec3 local(ndcX * tanHalf * Aspect(), ndcY * tanHalf, 1);
    const Transform& t = GetTransform();
    const glm::quat rotation = t.Rotation();
    Ray ray;
    // Since local.z is 1, scaling by _near lands exactly on the near plane; normalising first
    // would put the origin short of it away from the centre.
    ray.origin = t.Position() + rotation * (local * _near);
    ray.direction = glm::normalize(rotation * local);
    return ray;
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
    const Transform& t = GetTransform();
    const glm::vec3 local = glm::conjugate(t.Rotation()) * (world - t.Position());
    const glm::ivec2 size = PixelSize();
    const float tanHalf = TanHalfFov();
    // Avoids dividing by zero for a point level with the camera while keeping the sign of its
    // side. The z returned below is still the untouched local.z.
    const float depth = std::abs(local.z) > 1e-6f ? local.z : (local.z < 0 ? -1e-6f : 1e-6f);
    const float ndcX = local.x / (depth * tanHalf * Aspect());
    const float ndcY = local.y / (depth * tanHalf);
    return {(ndcX + 1) * 0.5f * static_cast<float>(size.x), (ndcY + 1) * 0.5f * static_cast<float>(size.y),
            local.z};
}

Camera::View Camera::CurrentView() const {
    const Transform& t = GetTransform();
    View v;
    v.position = t.Position();
    v.toLocal = glm::conjugate(t.Rotation());
    v.tanY = TanHalfFov();
    v.tanX = v.tanY * Aspect();
    v.slantX = std::sqrt(1 + v.tanX * v.tanX);
    v.slantY = std::sqrt(1 + v.tanY * v.tanY);
    v.nearClip = _near;
    v.farClip = _far;
    return v;
}

bool Camera::View::MaySee(glm::vec3 center, float radius) const {
    const glm::vec3 p = toLocal * (center - position);
    if (p.z + radius < nearClip || p.z - radius > farClip) return false;
    // How far outside the side planes (through the eye) the centre lies, each plane's distance.
    return std::abs(p.x) - p.z * tanX <= radius * slantX && std::abs(p.y) - p.z * tanY <= radius * slantY;
}

void Camera::OnEnable() { GetWorld().Service<CameraSystem>().Add(*this); }

void Camera::OnDisable() {
    if (auto* system = GetWorld().FindService<CameraSystem>()) system->Remove(*this);
}

// ---------------------------------------------------------------- system

CameraSystem::CameraSystem(World& world) : _world(world) {
    // Animators first, so cameras see this frame's animated poses (and this step comes right
    // after theirs, which PoseInView relies on).
    world.Service<AnimationSystem>();
    // No captures: the system list may move while a system runs.
    world.AddSystem(FramePhase::Animation, [](World& w) {
        if (auto* s = w.FindService<CameraSystem>()) s->Step();
    });
}

namespace {
template <class T>
void RemoveFrom(std::vector<Ref<T>>& list, T& item) {
    // Empty references go too, so destroyed objects leave the list at the next add or remove.
    // Because each Add calls this first, adding an item twice moves it to the end instead of
    // listing it twice.
    std::erase_if(list, [&](const Ref<T>& r) { return r.Get() == &item || !r.Get(); });
}
}  // namespace

void CameraSystem::Add(Camera& camera) {
    RemoveFrom(_cameras, camera);
    _cameras.push_back(Ref<Camera>(&camera));
    if (!_pickRayInstalled) {
        _pickRayInstalled = true;
        // Looks the main camera up at each press, so switching cameras needs no reinstalling.
        // The provider lives in this world's physics service, so the world outlives it.
        World* world = &_world;
        _world.Service<Physics>().SetPickRay([world](glm::vec2 pixel) -> std::optional<Ray> {
            Ref<Camera> main = Camera::Main(*world);
            if (!main) return std::nullopt;
            return main->ScreenPointToRay(pixel);
        });
    }
}

void CameraSystem::Remove(Camera& camera) { RemoveFrom(_cameras, camera); }

// A marked camera wins wherever it stands in the list; the first live one is remembered only as
// the fallback.
Camera* CameraSystem::Main() const {
    Camera* first = nullptr;
    for (auto& ref : _cameras) {
        Camera* c = ref.Get();
        if (!c) continue;
        if (c->MarkedMain()) return c;
        if (!first) first = c;
    }
    return first;
}

void CameraSystem::Add(VirtualCamera& camera) {
    RemoveFrom(_virtualCameras, camera);
    // Each add takes a higher number, so enabling a camera again makes it the newest and lets it
    // win ties.
    camera._enableSerial = ++_enableSerial;
    _virtualCameras.push_back(Ref<VirtualCamera>(&camera));
}

void CameraSystem::Remove(VirtualCamera& camera) { RemoveFrom(_virtualCameras, camera); }

VirtualCamera* CameraSystem::Choose() const {
    VirtualCamera* best = nullptr;
    for (auto& ref : _virtualCameras) {
        VirtualCamera* v = ref.Get();
        if (!v) continue;
        // For example, with priority and serial pairs (10, 1), (10, 3) and (5, 4), the second
        // wins: it ties on priority but is newer, and the third's higher serial does not help it.
        if (!best || v->Priority() > best->Priority() ||
            (v->Priority() == best->Priority() && v->EnableSerial() > best->EnableSerial()))
            best = v;
    }
    return best;
}

void CameraSystem::Add(CameraBrain& brain) {
    RemoveFrom(_brains, brain);
    _brains.push_back(Ref<CameraBrain>(&brain));
}

void CameraSystem::Remove(CameraBrain& brain) { RemoveFrom(_brains, brain); }

void CameraSystem::Step() {
    // By index: nothing here enables cameras, but a list that grows must not be walked by iterator.
    for (size_t i = 0; i < _virtualCameras.size(); ++i)
        if (VirtualCamera* v = _virtualCameras[i].Get()) v->UpdatePose();
    VirtualCamera* inCharge = Choose();
    for (size_t i = 0; i < _brains.size(); ++i)
        if (CameraBrain* b = _brains[i].Get()) b->LateStep(inCharge);
    // The camera now stands where this frame is drawn from: what it sees of the animators that
    // waited is posed, even after a cut.
    if (auto* animation = _world.FindService<AnimationSystem>()) {
        const Camera* main = Main();
        animation->PoseInView(main ? std::optional<Camera::View>(main->CurrentView()) : std::nullopt);
    }
}

}  // namespace lootvale::platform

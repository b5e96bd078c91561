#pragma once
// The camera that draws the scene: a perspective projection from its object's placement
// (looking along +Z, up +Y), sized by its render target or else the screen. The main camera is
// the first enabled one marked `_isMain`, or else the first enabled one.
//
// The CameraSystem service keeps the enabled cameras, virtual cameras and brains, and once per
// frame, in the animation phase right after the animators (so after movement, routines and
// animation, before the after-frame steps and rendering), updates every virtual camera's pose and
// then every brain.

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Physics.h"

namespace lootvale::platform {

class World;
class VirtualCamera;
class CameraBrain;

// An off-screen target the renderer draws a camera into.
struct RenderTarget {
    int width = 0;
    int height = 0;
    std::string name;
    int depthBits = 16;
};

class Camera : public Component {
public:
    // The main camera of `world`, or empty when no camera is enabled.
    static Ref<Camera> Main(World& world);

    glm::vec3 Position() const;
    glm::vec3 Forward() const;
    float FieldOfView() const { return _fieldOfView; }  // vertical, degrees
    void SetFieldOfView(float degrees) { _fieldOfView = degrees; }
    float NearClip() const { return _near; }
    float FarClip() const { return _far; }
    bool MarkedMain() const { return _isMain; }

    // Pixels drawn to: the render target's size, or else the screen's. Never below 1 x 1.
    glm::ivec2 PixelSize() const;
    float Aspect() const;
    // Left-handed, like the transforms: the view looks down +Z; OpenGL clip depth -1..1.
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;

    // The ray from the near plane through a pixel (origin bottom left), direction of length 1.
    Ray ScreenPointToRay(glm::vec2 pixel) const;
    // Pixel x and y (origin bottom left) of a world point, and in z its distance in front of the
    // camera along Forward() (negative behind, where x and y mean nothing).
    glm::vec3 WorldToScreenPoint(glm::vec3 world) const;

    // The view as the camera is placed now, for testing many things against it at once.
    struct View {
        glm::vec3 position{0, 0, 0};
        glm::quat toLocal{1, 0, 0, 0};  // world to the camera's own axes
        float tanX = 1, tanY = 1;       // half the view's width and height at distance 1
        float slantX = 1, slantY = 1;   // the side planes' normals are this much longer than (1, tan)
        float nearClip = 0, farClip = 0;
        // Whether any of the sphere may be in view: false only for one wholly outside.
        bool MaySee(glm::vec3 center, float radius) const;
    };
    View CurrentView() const;

    // Null draws to the screen again.
    void SetRenderTarget(std::shared_ptr<RenderTarget> target) { _target = std::move(target); }
    const std::shared_ptr<RenderTarget>& GetRenderTarget() const { return _target; }
    void SetDepthTexture(bool on) { _depthTexture = on; }
    bool DepthTexture() const { return _depthTexture; }

    void OnEnable() override;
    void OnDisable() override;

    float _fieldOfView = 60;
    float _near = 0.3f;
    float _far = 1000;
    bool _isMain = false;
    bool _depthTexture = false;

private:
    float TanHalfFov() const;
    std::shared_ptr<RenderTarget> _target;
    // Forward() as worked out at change stamp _forwardAt (0: not yet).
    mutable glm::vec3 _forward{0, 0, 1};
    mutable uint64_t _forwardAt = 0;
};

class CameraSystem {
public:
    explicit CameraSystem(World& world);

    void Add(Camera& camera);
    void Remove(Camera& camera);
    Camera* Main() const;

    void Add(VirtualCamera& camera);
    void Remove(VirtualCamera& camera);
    // Highest priority among the enabled virtual cameras; of equals, the one enabled last.
    VirtualCamera* Choose() const;

    void Add(CameraBrain& brain);
    void Remove(CameraBrain& brain);

    // The frame step: virtual camera poses, then brains.
    void Step();

private:
    World& _world;
    std::vector<Ref<Camera>> _cameras;  // in the order they were enabled
    std::vector<Ref<VirtualCamera>> _virtualCameras;
    std::vector<Ref<CameraBrain>> _brains;
    uint64_t _enableSerial = 0;
    bool _pickRayInstalled = false;
};

}  // namespace lootvale::platform

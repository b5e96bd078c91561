#pragma once
// Draws several procedural meshes fixed to one object, each placed against the object like a
// child would be. A model's pieces that never move against each other (a torso with its belt
// and head, a coin's disc and mark) then cost one object and one component instead of one of
// each per piece: creating, switching off and destroying the model walks that many fewer.
// Pieces that animation or code moves stay objects of their own.

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Reflection.h"
#include "platform/render/Mesh.h"

namespace lootvale::platform {

namespace render {
class RenderScene;
}

// One piece: a built-in shape at a position, rotation and scale against the group's object, in
// a flat colour with optional emission (as MeshRenderer draws one).
class MeshPart {
public:
    render::MeshShape Mesh() const { return _mesh; }
    glm::vec4 Color() const { return _color; }
    void SetColor(glm::vec4 c) { _color = c; }
    glm::vec4 Emission() const { return _emission; }
    bool CastShadows() const { return _castShadows; }
    // A transform's own placement, so a piece lands exactly where a child would.
    glm::mat4 LocalMatrix() const;

    static void Register();

private:
    std::string _name;  // for people reading the content
    render::MeshShape _mesh = render::MeshShape::Box;
    glm::vec3 _position{0, 0, 0};
    glm::quat _rotation{1, 0, 0, 0};
    glm::vec3 _scale{1, 1, 1};
    glm::vec4 _color{1, 1, 1, 1};
    glm::vec4 _emission{0, 0, 0, 0};
    bool _castShadows = true;
};

template <>
struct FieldCodec<MeshPart> : RecordCodec<MeshPart> {};

class MeshGroup : public Component {
public:
    const std::vector<MeshPart>& Parts() const { return _parts; }
    std::vector<MeshPart>& Parts() { return _parts; }
    bool Visible() const { return _visible; }
    void SetVisible(bool visible) { _visible = visible; }

    void OnEnable() override;
    void OnDisable() override;

    static void Register();

private:
    friend class render::RenderScene;
    std::vector<MeshPart> _parts;
    bool _visible = true;
    int32_t _slot = -1;  // index in the world's render list
};

}  // namespace lootvale::platform

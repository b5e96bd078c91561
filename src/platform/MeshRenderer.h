#pragma once
// Draws one procedural mesh at its object's transform, in a flat colour with optional emission
// (the low-poly look needs no textures). Composite models are templates whose moving pieces are
// children; the pieces fixed to one of them share a MeshGroup. Sizes of the shapes: see
// render/Mesh.h (unit sized, centred on the origin).

#include <cstdint>
#include <glm/vec4.hpp>
#include <string>

#include "platform/Component.h"
#include "platform/render/Mesh.h"

namespace lootvale::platform {

namespace render {
class RenderScene;
}

using MeshShape = render::MeshShape;

class MeshRenderer : public Component {
public:
    MeshShape Mesh() const { return _mesh; }
    void SetMesh(MeshShape shape) { _mesh = shape; }
    // A mesh registered by name in render::MeshLibrary; empty uses Mesh().
    const std::string& CustomMesh() const { return _customMesh; }
    void SetCustomMesh(std::string name) { _customMesh = std::move(name); }
    glm::vec4 Color() const { return _color; }
    void SetColor(glm::vec4 c) { _color = c; }
    glm::vec4 Emission() const { return _emission; }
    void SetEmission(glm::vec4 e) { _emission = e; }
    bool CastShadows() const { return _castShadows; }
    void SetCastShadows(bool cast) { _castShadows = cast; }
    bool Visible() const { return _visible; }
    void SetVisible(bool visible) { _visible = visible; }

    // The library id to draw: the custom mesh when it exists, else the shape. An unknown custom
    // name falls back to the shape, with one warning per renderer.
    int MeshId();

    void OnEnable() override;
    void OnDisable() override;

    static void Register();

private:
    friend class render::RenderScene;
    MeshShape _mesh = MeshShape::Box;
    std::string _customMesh;
    glm::vec4 _color{1, 1, 1, 1};
    glm::vec4 _emission{0, 0, 0, 0};  // rgb added on top of lighting, times a (intensity)
    bool _castShadows = true;
    bool _visible = true;

    int _resolvedId = -1;
    uint64_t _resolvedRevision = 0;
    std::string _resolvedName;
    bool _warned = false;
    int32_t _slot = -1;  // index in the world's render list
};

}  // namespace lootvale::platform

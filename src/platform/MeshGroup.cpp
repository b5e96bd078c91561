/*
 * Enters a mesh group in its world's render scene while it is enabled, and names the fields of
 * groups and parts for the type registry.
 */
#include "platform/MeshGroup.h"

#include "platform/Transform.h"
#include "platform/World.h"
#include "platform/render/RenderScene.h"

namespace lootvale::platform {

// Built anew on each call, so a changed position, rotation or scale needs no cache refresh here.
glm::mat4 MeshPart::LocalMatrix() const { return PlacementMatrix(_position, _rotation, _scale); }

void MeshPart::Register() {
    TypeRegistry::Record<MeshPart>("MeshPart")
        .Field("_name", &MeshPart::_name)
        .Field("_mesh", &MeshPart::_mesh)
        .Field("_position", &MeshPart::_position)
        .Field("_rotation", &MeshPart::_rotation)
        .Field("_scale", &MeshPart::_scale)
        .Field("_color", &MeshPart::_color)
        .Field("_emission", &MeshPart::_emission)
        .Field("_castShadows", &MeshPart::_castShadows);
}

// Membership follows enabling alone; _visible is not consulted here.
void MeshGroup::OnEnable() { GetWorld().Service<render::RenderScene>().Add(*this); }
void MeshGroup::OnDisable() { GetWorld().Service<render::RenderScene>().Remove(*this); }

void MeshGroup::Register() {
    // Registers the part record first, so one call covers both types.
    MeshPart::Register();
    TypeRegistry::Component<MeshGroup>("MeshGroup")
        .Field("_parts", &MeshGroup::_parts)
        .Field("_visible", &MeshGroup::_visible);
}

}  // namespace lootvale::platform

namespace lootvale::platform::render {

// The group carries its own _slot, which Remove passes back.
void RenderScene::Add(MeshGroup& g) { _groups.Add(g, g._slot); }
void RenderScene::Remove(MeshGroup& g) { _groups.Remove(g, g._slot); }

}  // namespace lootvale::platform::render

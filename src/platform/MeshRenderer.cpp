/*
 * Picks the library mesh a renderer draws, enters the renderer in its world's render scene while
 * enabled, and registers its fields by name with the type registry. MeshId resolves a custom name
 * through the mesh library and keeps the answer, while the scene's Add and Remove work with the
 * slot stored in the renderer itself.
 */
#include "platform/MeshRenderer.h"

#include "platform/Log.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "platform/render/RenderScene.h"

namespace lootvale::platform {

int MeshRenderer::MeshId() {
    if (_customMesh.empty()) return render::MeshLibrary::IdOf(_mesh);
    uint64_t revision = render::MeshLibrary::Revision();
    // A miss is kept too, so an unknown name is looked up again only when the library's revision
    // or the name changes. The first call with a custom name does look it up, as _resolvedName
    // starts empty.
    if (_resolvedRevision != revision || _resolvedName != _customMesh) {
        _resolvedId = render::MeshLibrary::Find(_customMesh);
        _resolvedRevision = revision;
        _resolvedName = _customMesh;
        // Nothing here clears _warned, so a second unknown name on the same renderer falls back
        // silently.
        if (_resolvedId < 0 && !_warned) {
            _warned = true;
            Log::Warning(Object().Path() + ": MeshRenderer._customMesh: no mesh named \"" + _customMesh +
                         "\"; drawing " + render::MeshShapeName(_mesh) + " instead");
        }
    }
    return _resolvedId >= 0 ? _resolvedId : render::MeshLibrary::IdOf(_mesh);
}

void MeshRenderer::OnEnable() { GetWorld().Service<render::RenderScene>().Add(*this); }
void MeshRenderer::OnDisable() { GetWorld().Service<render::RenderScene>().Remove(*this); }

void MeshRenderer::Register() {
    TypeRegistry::Enum<MeshShape>("MeshShape", {{"Box", 0},
                                                {"Sphere", 1},
                                                {"Capsule", 2},
                                                {"Cylinder", 3},
                                                {"Cone", 4},
                                                {"Plane", 5},
                                                {"Torus", 6}});
    TypeRegistry::Component<MeshRenderer>("MeshRenderer")
        .Field("_mesh", &MeshRenderer::_mesh)
        .Field("_customMesh", &MeshRenderer::_customMesh)
        .Field("_color", &MeshRenderer::_color)
        .Field("_emission", &MeshRenderer::_emission)
        .Field("_castShadows", &MeshRenderer::_castShadows)
        .Field("_visible", &MeshRenderer::_visible);
}

}  // namespace lootvale::platform

namespace lootvale::platform::render {

void RenderScene::Add(MeshRenderer& r) { _meshes.Add(r, r._slot); }
void RenderScene::Remove(MeshRenderer& r) { _meshes.Remove(r, r._slot); }

}  // namespace lootvale::platform::render

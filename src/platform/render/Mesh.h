#pragma once
// Procedural meshes for the low-poly look: every face is flat-shaded (its own vertices with the
// face normal), wound counter-clockwise seen from outside.
//
// Unit sizes, centred on the origin: Box 1×1×1; Sphere diameter 1; Capsule diameter 1, height 2
// (like a character body); Cylinder diameter 1, height 1; Cone base diameter 1 at y = -0.5, tip at
// y = +0.5; Plane 1×1 in XZ facing +Y; Torus lying in XZ, outer diameter 1, tube diameter 0.25.

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lootvale::platform::render {

enum class MeshShape { Box, Sphere, Capsule, Cylinder, Cone, Plane, Torus };
constexpr int kMeshShapeCount = 7;

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles
    glm::vec3 boundsMin{0};
    glm::vec3 boundsMax{0};
    size_t TriangleCount() const { return indices.size() / 3; }
};

// Detail of the round shapes: segments around, rings from pole to pole (sphere, capsule caps),
// sides of the tube (torus).
struct MeshDetail {
    int segments = 12;  // a multiple of 4 keeps the widths exact along both axes
    int rings = 6;      // even, so the sphere has an equator
    int tubeSides = 8;
};

MeshData MakeMesh(MeshShape shape, MeshDetail detail = {});
const char* MeshShapeName(MeshShape shape);

// The meshes the renderer can draw, by id: the built-in shapes first (id = the shape's value), then
// meshes registered by name (a gem, a rock...). Process-wide; read-only after registration.
class MeshLibrary {
public:
    static int Register(std::string name, MeshData data);  // replaces a mesh of the same name
    static int Find(std::string_view name);                // -1 when unknown
    static int IdOf(MeshShape shape) { return static_cast<int>(shape); }
    static std::shared_ptr<const MeshData> Get(int id);  // the box for an unknown id
    static int Count();
    // Bumped by every Register, so GPU copies know when to re-upload.
    static uint64_t Revision();
};

}  // namespace lootvale::platform::render

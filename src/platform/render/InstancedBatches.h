#pragma once
// Groups a frame's draw items by mesh (and by opaque/transparent) and draws each group with one
// instanced call. The per-instance data (model matrix, colour, emission) streams through one
// buffer per frame; attribute pointers are re-aimed at each group's range, which works the same
// on GLES 3.0 (no base-instance draws there). Transparent items cast no shadow and are ordered
// back to front within their mesh's group.

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "platform/render/Gl.h"
#include "platform/render/Material.h"

namespace lootvale::platform::render {

struct InstanceData {
    glm::vec4 model[4];
    glm::vec4 color;
    glm::vec4 emission;
};

// Attribute locations shared by every mesh shader.
namespace attrib {
constexpr GLuint Position = 0;
constexpr GLuint Normal = 1;
constexpr GLuint Model0 = 2;  // 2..5: model matrix columns
constexpr GLuint Color = 6;
constexpr GLuint Emission = 7;
}  // namespace attrib

// GPU copies of the mesh library, uploaded on first use and again when the library changes.
// Corners shared by several faces are sent once (faces get their flat normal in the fragment
// shader), which cuts the vertices to shade by three to six times.
class GpuMeshes {
public:
    struct Mesh {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ebo = 0;
        GLsizei indexCount = 0;
    };
    GpuMeshes() = default;
    ~GpuMeshes();
    GpuMeshes(const GpuMeshes&) = delete;
    GpuMeshes& operator=(const GpuMeshes&) = delete;
    const Mesh& Get(int id);
    void Release();

private:
    std::vector<Mesh> _meshes;
    uint64_t _revision = 0;
};

class InstancedBatches {
public:
    InstancedBatches();
    ~InstancedBatches();
    InstancedBatches(const InstancedBatches&) = delete;
    InstancedBatches& operator=(const InstancedBatches&) = delete;

    void Clear();
    void Add(int meshId, const glm::mat4& model, const Material& material, bool castShadows);
    // Orders transparent items back to front from `eye` and uploads everything.
    void Upload(glm::vec3 eye);

    // Each returns the number of draw calls it made. With instancing off, every object is its own
    // draw call (the baseline the benchmark compares against).
    int DrawShadowCasters(GpuMeshes& meshes);
    int DrawOpaque(GpuMeshes& meshes);
    int DrawTransparent(GpuMeshes& meshes);

    void SetInstancing(bool on) { _instancing = on; }
    bool Instancing() const { return _instancing; }
    size_t InstanceCount() const { return _total; }
    size_t GroupCount() const;

private:
    struct Bucket {
        std::vector<InstanceData> casters;
        std::vector<InstanceData> others;
        size_t start = 0;  // first instance in the uploaded buffer
    };
    int DrawRange(GpuMeshes& meshes, int meshId, size_t first, size_t count);
    Bucket& BucketFor(int meshId, bool transparent);

    std::vector<Bucket> _buckets;  // index: meshId * 2 + transparent
    std::vector<InstanceData> _staging;
    std::vector<std::pair<float, size_t>> _order;
    std::vector<InstanceData> _sorted;
    GLuint _instanceBuffer = 0;
    size_t _capacity = 0;
    size_t _total = 0;
    bool _instancing = true;
};

}  // namespace lootvale::platform::render

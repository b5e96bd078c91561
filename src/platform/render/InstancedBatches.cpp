/*
 * Turns a frame's list of objects into few draw calls. Add sorts each object into a bucket for its
 * mesh and transparency, Upload flattens the buckets into one instance buffer, and the Draw
 * methods pick ranges of that buffer and fetch the geometry through GpuMeshes. The order per frame
 * is Clear, Add, Upload, then the draws: a bucket's start is set in Upload, so an Add after it
 * would leave ranges that no longer match the buffer. All of this, destructors included, needs the
 * GL context to be current.
 */
#include "platform/render/InstancedBatches.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <map>
#include <tuple>

#include "platform/render/Mesh.h"

namespace lootvale::platform::render {

namespace {

// One vertex per distinct position; the normal (used only to offset shadow lookups) is the
// average of the faces meeting there.
MeshData Weld(const MeshData& flat) {
    MeshData out;
    out.boundsMin = flat.boundsMin;
    out.boundsMax = flat.boundsMax;
    // Keys match on exact float equality, so corners that differ by rounding alone stay separate.
    // A box arrives as 36 vertices (6 faces, 2 triangles, 3 corners) and leaves as 8, still with
    // 36 indices.
    std::map<std::tuple<float, float, float>, uint32_t> index;
    out.indices.reserve(flat.indices.size());
    for (uint32_t i : flat.indices) {
        const MeshVertex& v = flat.vertices[i];
        auto key = std::make_tuple(v.position.x, v.position.y, v.position.z);
        auto [it, added] = index.emplace(key, static_cast<uint32_t>(out.vertices.size()));
        if (added) out.vertices.push_back({v.position, glm::vec3(0)});
        // Summed here and normalised below. A face split into two triangles counts twice at a
        // corner both of them touch, so the average leans towards it.
        out.vertices[it->second].normal += v.normal;
        out.indices.push_back(it->second);
    }
    for (auto& v : out.vertices) {
        float len = glm::length(v.normal);
        // Opposing faces can cancel to a near-zero sum; dividing by that length would give NaN or
        // noise, so such a vertex points up instead.
        v.normal = len > 1e-6f ? v.normal / len : glm::vec3(0, 1, 0);
    }
    return out;
}

}  // namespace

GpuMeshes::~GpuMeshes() { Release(); }

// Clearing the list along with the GL objects means a later Get finds vao 0 and uploads afresh.
// References handed out by Get are dead after this.
void GpuMeshes::Release() {
    for (auto& m : _meshes) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ebo) glDeleteBuffers(1, &m.ebo);
    }
    _meshes.clear();
}

// Uploads a mesh the first time it is asked for and returns the cached copy afterwards. The
// reference points into a vector that a later Get may grow or clear, so use it before the next
// call.
const GpuMeshes::Mesh& GpuMeshes::Get(int id) {
    uint64_t revision = MeshLibrary::Revision();
    // The stored revision starts at 0 and the library's at 1, so the first call also passes
    // through here, with nothing to release yet.
    if (revision != _revision) {
        // A mesh was registered or replaced: upload the library again (rare, at start-up).
        Release();
        _revision = revision;
    }
    if (id < 0 || id >= MeshLibrary::Count()) id = 0;
    if (_meshes.size() <= static_cast<size_t>(id)) _meshes.resize(static_cast<size_t>(id) + 1);
    Mesh& m = _meshes[static_cast<size_t>(id)];
    // A non-zero vao marks the slot as uploaded; slots created by the resize for lower ids stay at
    // 0 until they are asked for.
    if (m.vao) return m;
    // The temporary shared_ptr lives until the end of this statement, so the source mesh stays
    // alive while Weld reads it even if it is being replaced.
    MeshData welded = Weld(*MeshLibrary::Get(id));
    const MeshData* data = &welded;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data->vertices.size() * sizeof(MeshVertex)),
                 data->vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(attrib::Position);
    glVertexAttribPointer(attrib::Position, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(attrib::Normal);
    glVertexAttribPointer(attrib::Normal, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glGenBuffers(1, &m.ebo);
    // The element buffer binding is recorded in the bound vertex array, so DrawRange need not bind
    // it again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data->indices.size() * sizeof(uint32_t)),
                 data->indices.data(), GL_STATIC_DRAW);
    // Divisor 1 advances these attributes once per instance, not per vertex. Their pointers are
    // left unset here because they depend on the instance buffer and range; DrawRange sets them
    // before each draw.
    for (GLuint a = attrib::Model0; a <= attrib::Emission; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(data->indices.size());
    return m;
}

InstancedBatches::InstancedBatches() { glGenBuffers(1, &_instanceBuffer); }

InstancedBatches::~InstancedBatches() {
    if (_instanceBuffer) glDeleteBuffers(1, &_instanceBuffer);
}

// Empties the vectors but keeps the buckets and their capacity, so a steady scene stops allocating
// after the first frames.
void InstancedBatches::Clear() {
    for (auto& b : _buckets) {
        b.casters.clear();
        b.others.clear();
    }
    _total = 0;
}

InstancedBatches::Bucket& InstancedBatches::BucketFor(int meshId, bool transparent) {
    // Even slots hold opaque items and odd slots transparent ones: mesh 3 uses slot 6 when opaque
    // and slot 7 when transparent. The draw loops get the mesh id back as i / 2.
    size_t index = static_cast<size_t>(meshId < 0 ? 0 : meshId) * 2 + (transparent ? 1 : 0);
    if (_buckets.size() <= index) _buckets.resize(index + 1);
    return _buckets[index];
}

// A transparent item goes to `others` even when castShadows is set, so odd buckets have no
// casters. Upload relies on this when it sorts `others` alone.
void InstancedBatches::Add(int meshId, const glm::mat4& model, const Material& material, bool castShadows) {
    bool transparent = material.Transparent();
    Bucket& b = BucketFor(meshId, transparent);
    InstanceData d{{model[0], model[1], model[2], model[3]}, material.color, material.emission};
    (castShadows && !transparent ? b.casters : b.others).push_back(d);
    ++_total;
}

size_t InstancedBatches::GroupCount() const {
    size_t n = 0;
    for (auto& b : _buckets)
        if (!b.casters.empty() || !b.others.empty()) ++n;
    return n;
}

// Within a bucket casters are laid out before the others. The shadow pass can then draw a prefix
// of the range and the opaque pass the whole of it, from the same data.
void InstancedBatches::Upload(glm::vec3 eye) {
    _staging.clear();
    for (size_t i = 0; i < _buckets.size(); ++i) {
        Bucket& b = _buckets[i];
        b.start = _staging.size();
        bool transparent = (i % 2) == 1;
        if (transparent && b.others.size() > 1) {
            // Far first, so nearer glass blends over what lies behind it.
            _order.clear();
            for (size_t k = 0; k < b.others.size(); ++k) {
                glm::vec3 d = glm::vec3(b.others[k].model[3]) - eye;
                // Negated squared distance makes an ascending sort put the farthest first:
                // distances 2 and 5 give -4 and -25, so 5 leads. Equal distances fall back to the
                // index k, which keeps the order of adding.
                _order.emplace_back(-glm::dot(d, d), k);
            }
            std::sort(_order.begin(), _order.end());
            _sorted.clear();
            for (auto& [key, k] : _order) _sorted.push_back(b.others[k]);
            b.others.swap(_sorted);
        }
        _staging.insert(_staging.end(), b.casters.begin(), b.casters.end());
        _staging.insert(_staging.end(), b.others.begin(), b.others.end());
    }
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    size_t bytes = _staging.size() * sizeof(InstanceData);
    if (bytes > _capacity) {
        // Growing at least twofold keeps reallocations rare: with 1000 bytes held, a need for 1200
        // allocates 2000.
        _capacity = std::max(bytes, _capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_capacity), nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan last frame's storage so the driver need not wait for draws still reading it.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), _staging.data());
}

// Draws `count` instances starting at `first` in the uploaded buffer and returns the number of GL
// draw calls. The mesh's vertex array stays bound on return.
int InstancedBatches::DrawRange(GpuMeshes& meshes, int meshId, size_t first, size_t count) {
    if (count == 0) return 0;
    const GpuMeshes::Mesh& m = meshes.Get(meshId);
    glBindVertexArray(m.vao);
    // glVertexAttribPointer captures whichever array buffer is bound at that moment, so this must
    // come before aim().
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    auto aim = [](size_t instance) {
        const size_t stride = sizeof(InstanceData);
        // An instance is six vec4, or 96 bytes. For instance 10 the base is 960, the matrix
        // columns start at 960, 976, 992 and 1008, the colour at 1024 and the emission at 1040.
        auto base = instance * stride;
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(
                attrib::Model0 + c, 4, GL_FLOAT, GL_FALSE, stride,
                reinterpret_cast<void*>(base + offsetof(InstanceData, model) + c * sizeof(glm::vec4)));
        glVertexAttribPointer(attrib::Color, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
        glVertexAttribPointer(attrib::Emission, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(InstanceData, emission)));
    };
    if (_instancing) {
        aim(first);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(count));
        return 1;
    }
    // A plain draw counts as instance 0, so attributes with a divisor read the first element;
    // moving the pointers each time selects the object.
    for (size_t i = 0; i < count; ++i) {
        aim(first + i);
        glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
    }
    return static_cast<int>(count);
}

// Visits odd buckets as well, but their caster count is zero and DrawRange returns before touching
// GL.
int InstancedBatches::DrawShadowCasters(GpuMeshes& meshes) {
    int calls = 0;
    for (size_t i = 0; i < _buckets.size(); ++i)
        calls += DrawRange(meshes, static_cast<int>(i / 2), _buckets[i].start, _buckets[i].casters.size());
    return calls;
}

int InstancedBatches::DrawOpaque(GpuMeshes& meshes) {
    int calls = 0;
    for (size_t i = 0; i < _buckets.size(); i += 2)
        calls += DrawRange(meshes, static_cast<int>(i / 2), _buckets[i].start,
                           _buckets[i].casters.size() + _buckets[i].others.size());
    return calls;
}

int InstancedBatches::DrawTransparent(GpuMeshes& meshes) {
    int calls = 0;
    for (size_t i = 1; i < _buckets.size(); i += 2)
        calls += DrawRange(meshes, static_cast<int>(i / 2), _buckets[i].start,
                           _buckets[i].casters.size() + _buckets[i].others.size());
    return calls;
}

}  // namespace lootvale::platform::render

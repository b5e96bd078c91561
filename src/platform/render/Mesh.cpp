/*
 * Builds triangle lists for the basic shapes and keeps them, with any registered meshes, in one
 * process-wide table. Each generator feeds AddTriangle, which settles normal and winding from an
 * outward hint, and MakeMesh finishes with the bounds. The table is filled with the built-in
 * shapes on first use, and every MeshLibrary call then works on it under its mutex. Meshes are
 * handed out as shared pointers to const data, so a replacement does not disturb a reader that
 * still holds the old one.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <map>
#include <mutex>

namespace lootvale::platform::render {

namespace {

constexpr float kPi = glm::pi<float>();

// Adds one flat triangle, turned so that its normal agrees with `outward`. Generators only need
// to know which side is outside, not get every winding right by hand.
void AddTriangle(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 outward) {
    // The cross product's length is twice the triangle's area. Below the threshold the normal
    // would be unreliable, so nothing is added; callers can't assume a fixed vertex count.
    glm::vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    if (len < 1e-9f) return;  // collapsed at a pole
    n /= len;
    if (glm::dot(n, outward) < 0) {
        // Swapping two corners reverses the winding, and the normal has to be flipped with it or
        // the two would disagree.
        std::swap(b, c);
        n = -n;
    }
    auto base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({a, n});
    m.vertices.push_back({b, n});
    m.vertices.push_back({c, n});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// A quad as two triangles sharing the normal when planar.
void AddQuad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 outward) {
    AddTriangle(m, a, b, c, outward);
    AddTriangle(m, a, c, d, outward);
}

glm::vec3 Centroid(glm::vec3 a, glm::vec3 b, glm::vec3 c) { return (a + b + c) / 3.0f; }

void MakeBox(MeshData& m) {
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            glm::vec3 n = axes[axis] * sign;
            // The two other axes span the face. For axis 0 and sign +1 the centre is (0.5, 0, 0),
            // u is (0, 0.5, 0) and v is (0, 0, 0.5). For sign -1 u and v stay the same, so the
            // corners run the other way seen from outside and AddTriangle turns them.
            glm::vec3 u = axes[(axis + 1) % 3] * 0.5f;
            glm::vec3 v = axes[(axis + 2) % 3] * 0.5f;
            glm::vec3 c = n * 0.5f;
            AddQuad(m, c - u - v, c + u - v, c + u + v, c - u + v, n);
        }
    }
}

void MakePlane(MeshData& m) {
    // Taken in this order the first triangle's cross product is (0, -1, 0), which opposes the
    // upward hint, so AddTriangle swaps its corners and the plane faces +Y.
    AddQuad(m, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0});
}

glm::vec3 OnCircle(float angle, float radius, float y) {
    return {std::cos(angle) * radius, y, std::sin(angle) * radius};
}

// A latitude-longitude surface of revolution: `profile(t)` gives (radius, y) for t in [0, 1]
// from bottom to top, `rings` steps. Outward is away from the axis point at the same height for
// the side, and away from `centerOf(y)` in general.
template <class Profile, class Center>
void Revolve(MeshData& m, int segments, int rings, Profile profile, Center centerOf) {
    for (int r = 0; r < rings; ++r) {
        // Each band recomputes the ring it shares with the band below from the same t, so the two
        // meet without a gap.
        auto [r0, y0] = profile(static_cast<float>(r) / rings);
        auto [r1, y1] = profile(static_cast<float>(r + 1) / rings);
        for (int s = 0; s < segments; ++s) {
            float a0 = 2 * kPi * s / segments, a1 = 2 * kPi * (s + 1) / segments;
            glm::vec3 p00 = OnCircle(a0, r0, y0), p01 = OnCircle(a1, r0, y0);
            glm::vec3 p10 = OnCircle(a0, r1, y1), p11 = OnCircle(a1, r1, y1);
            glm::vec3 mid = (p00 + p01 + p10 + p11) * 0.25f;
            // One hint, taken from the middle of the quad, serves both triangles. It only has to
            // lie on the right side of the surface, not match the normal.
            glm::vec3 out = mid - centerOf(mid);
            AddTriangle(m, p00, p01, p11, out);
            AddTriangle(m, p00, p11, p10, out);
        }
    }
}

void MakeSphere(MeshData& m, MeshDetail d) {
    Revolve(
        m, d.segments, d.rings,
        [](float t) {
            // t runs from the south pole at -90° to the north pole at +90°. With 6 rings, t = 1/6
            // gives -60°, so a radius of 0.25 at y = -0.433.
            float phi = -kPi / 2 + t * kPi;
            return std::pair{0.5f * std::cos(phi), 0.5f * std::sin(phi)};
        },
        [](glm::vec3) { return glm::vec3(0); });
}

void MakeCapsule(MeshData& m, MeshDetail d) {
    // Two hemispheres joined by a cylinder; rings split between the caps, one band for the side.
    int capRings = std::max(2, d.rings / 2);
    // Clamping the height to the straight part gives the nearest point of the capsule's inner
    // axis: the cap's centre for points beyond ±0.5, and the same height for points on the side.
    // One hint function therefore fits all three parts.
    auto axisPoint = [](glm::vec3 p) { return glm::vec3(0, std::clamp(p.y, -0.5f, 0.5f), 0); };
    Revolve(
        m, d.segments, capRings,
        [](float t) {
            // A quarter turn from -90° to 0° takes y from -1 to -0.5 and ends at radius 0.5, where
            // the side begins. The top cap mirrors this from y 0.5 to 1.
            float phi = -kPi / 2 + t * kPi / 2;
            return std::pair{0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi)};
        },
        axisPoint);
    Revolve(
        m, d.segments, 1,
        [](float t) {
            return std::pair{0.5f, -0.5f + t};
        },
        axisPoint);
    Revolve(
        m, d.segments, capRings,
        [](float t) {
            float phi = t * kPi / 2;
            return std::pair{0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)};
        },
        axisPoint);
}

// A fan around the centre. Using the same angles and radius as the side wall puts the rim corners
// on the wall's corners.
void AddDisc(MeshData& m, int segments, float radius, float y, glm::vec3 outward) {
    glm::vec3 c(0, y, 0);
    for (int s = 0; s < segments; ++s) {
        float a0 = 2 * kPi * s / segments, a1 = 2 * kPi * (s + 1) / segments;
        AddTriangle(m, c, OnCircle(a0, radius, y), OnCircle(a1, radius, y), outward);
    }
}

void MakeCylinder(MeshData& m, MeshDetail d) {
    Revolve(
        m, d.segments, 1,
        [](float t) {
            return std::pair{0.5f, -0.5f + t};
        },
        [](glm::vec3 p) { return glm::vec3(0, p.y, 0); });
    AddDisc(m, d.segments, 0.5f, 0.5f, {0, 1, 0});
    AddDisc(m, d.segments, 0.5f, -0.5f, {0, -1, 0});
}

void MakeCone(MeshData& m, MeshDetail d) {
    glm::vec3 tip(0, 0.5f, 0);
    for (int s = 0; s < d.segments; ++s) {
        float a0 = 2 * kPi * s / d.segments, a1 = 2 * kPi * (s + 1) / d.segments;
        glm::vec3 p0 = OnCircle(a0, 0.5f, -0.5f), p1 = OnCircle(a1, 0.5f, -0.5f);
        glm::vec3 c = Centroid(tip, p0, p1);
        // A horizontal hint is enough: the side's true normal also tilts upwards, but its
        // horizontal part points away from the axis, so the sign of the dot product is right.
        AddTriangle(m, tip, p0, p1, glm::vec3(c.x, 0, c.z));
    }
    AddDisc(m, d.segments, 0.5f, -0.5f, {0, -1, 0});
}

void MakeTorus(MeshData& m, MeshDetail d) {
    // The sum gives the outer radius of 0.5 and the difference the radius of the hole, 0.25.
    const float major = 0.375f, minor = 0.125f;
    // s and t may equal the segment and side counts; the angle is then a full turn, which closes
    // the ring without wrapping the index.
    auto point = [&](int s, int t) {
        float a = 2 * kPi * s / d.segments, b = 2 * kPi * t / d.tubeSides;
        glm::vec3 ring = OnCircle(a, 1.0f, 0);
        return ring * (major + minor * std::cos(b)) + glm::vec3(0, minor * std::sin(b), 0);
    };
    for (int s = 0; s < d.segments; ++s) {
        for (int t = 0; t < d.tubeSides; ++t) {
            glm::vec3 p00 = point(s, t), p10 = point(s + 1, t), p01 = point(s, t + 1),
                      p11 = point(s + 1, t + 1);
            glm::vec3 mid = (p00 + p10 + p01 + p11) * 0.25f;
            // Dropping y and rescaling to the major radius finds the tube's centre line beside
            // this quad; the hint runs from there to the quad's middle. The hole keeps the
            // flattened point off the axis, so normalize does not divide by zero.
            glm::vec3 flat(mid.x, 0, mid.z);
            glm::vec3 tubeCentre = glm::normalize(flat) * major;
            AddQuad(m, p00, p10, p11, p01, mid - tubeCentre);
        }
    }
}

void ComputeBounds(MeshData& m) {
    // An empty mesh keeps the bounds it came with, which are zero by default.
    if (m.vertices.empty()) return;
    // Starting from a real vertex and not from zero keeps the origin out of the box of a mesh that
    // lies away from it.
    m.boundsMin = m.boundsMax = m.vertices[0].position;
    for (auto& v : m.vertices) {
        m.boundsMin = glm::min(m.boundsMin, v.position);
        m.boundsMax = glm::max(m.boundsMax, v.position);
    }
}

struct Library {
    std::mutex mutex;
    std::vector<std::shared_ptr<const MeshData>> meshes;
    // std::less<> allows lookup by string_view without building a std::string.
    std::map<std::string, int, std::less<>> names;
    uint64_t revision = 1;

    // Pushing in enum order makes the id equal the shape's value, which IdOf relies on. It runs
    // while the static in Lib() is being initialised, so MakeMesh must not call Lib() itself.
    Library() {
        for (int i = 0; i < kMeshShapeCount; ++i) {
            auto shape = static_cast<MeshShape>(i);
            meshes.push_back(std::make_shared<const MeshData>(MakeMesh(shape)));
            names.emplace(MeshShapeName(shape), i);
        }
    }
};

Library& Lib() {
    // C++ initialises a local static once even when several threads arrive together, so the
    // constructor needs no lock.
    static Library lib;
    return lib;
}

}  // namespace

const char* MeshShapeName(MeshShape shape) {
    switch (shape) {
        case MeshShape::Box:
            return "Box";
        case MeshShape::Sphere:
            return "Sphere";
        case MeshShape::Capsule:
            return "Capsule";
        case MeshShape::Cylinder:
            return "Cylinder";
        case MeshShape::Cone:
            return "Cone";
        case MeshShape::Plane:
            return "Plane";
        case MeshShape::Torus:
            return "Torus";
    }
    // A shape without its own case would share the name "Box". Its emplace in the library would
    // then change nothing, and Find could not reach it by name.
    return "Box";
}

MeshData MakeMesh(MeshShape shape, MeshDetail detail) {
    // Three is the fewest sides that enclose an area, so a request for 1 segment yields 3. The
    // upper limit bounds the vertex count.
    detail.segments = std::clamp(detail.segments, 3, 256);
    detail.rings = std::clamp(detail.rings, 2, 256);
    detail.tubeSides = std::clamp(detail.tubeSides, 3, 256);
    MeshData m;
    switch (shape) {
        case MeshShape::Box:
            MakeBox(m);
            break;
        case MeshShape::Sphere:
            MakeSphere(m, detail);
            break;
        case MeshShape::Capsule:
            MakeCapsule(m, detail);
            break;
        case MeshShape::Cylinder:
            MakeCylinder(m, detail);
            break;
        case MeshShape::Cone:
            MakeCone(m, detail);
            break;
        case MeshShape::Plane:
            MakePlane(m);
            break;
        case MeshShape::Torus:
            MakeTorus(m, detail);
            break;
    }
    ComputeBounds(m);
    return m;
}

// Returns the id, which a replacement keeps, so ids stored elsewhere go on working and show the
// new mesh. The first new name gets id 7, after the seven built-in shapes.
int MeshLibrary::Register(std::string name, MeshData data) {
    auto& lib = Lib();
    std::lock_guard lock(lib.mutex);
    ComputeBounds(data);
    // Bumped under the same lock as the change, so a thread that reads the new revision also finds
    // the new mesh.
    ++lib.revision;
    if (auto it = lib.names.find(name); it != lib.names.end()) {
        lib.meshes[static_cast<size_t>(it->second)] = std::make_shared<const MeshData>(std::move(data));
        return it->second;
    }
    int id = static_cast<int>(lib.meshes.size());
    lib.meshes.push_back(std::make_shared<const MeshData>(std::move(data)));
    lib.names.emplace(std::move(name), id);
    return id;
}

int MeshLibrary::Find(std::string_view name) {
    auto& lib = Lib();
    std::lock_guard lock(lib.mutex);
    auto it = lib.names.find(name);
    return it == lib.names.end() ? -1 : it->second;
}

std::shared_ptr<const MeshData> MeshLibrary::Get(int id) {
    auto& lib = Lib();
    std::lock_guard lock(lib.mutex);
    // Entry 0 exists from construction on and nothing removes entries, so the fallback cannot
    // fail.
    if (id < 0 || id >= static_cast<int>(lib.meshes.size())) return lib.meshes[0];
    return lib.meshes[static_cast<size_t>(id)];
}

int MeshLibrary::Count() {
    auto& lib = Lib();
    std::lock_guard lock(lib.mutex);
    return static_cast<int>(lib.meshes.size());
}

uint64_t MeshLibrary::Revision() {
    auto& lib = Lib();
    std::lock_guard lock(lib.mutex);
    return lib.revision;
}

}  // namespace lootvale::platform::render

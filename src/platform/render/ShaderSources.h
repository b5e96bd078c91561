/*
 * Holds the GLSL for meshes, their shadow depth, the sky, sprites and text, as vertex and fragment
 * pairs. Attribute locations must match the vertex arrays set up in C++; the mesh and depth
 * shaders both read the model matrix from locations 2 to 5, one column each, so the same instance
 * data can serve both. Uniforms are found by name at run time, so renaming one here without its
 * Set call leaves it at zero with no error. Within a pair, each input of the fragment stage needs
 * an output of the same name and type.
 */
#pragma once
// GLSL bodies shared by desktop (3.30 core) and phones (ES 3.00): no implicit int-to-float
// conversions, explicit locations, one fragment output. Shader::Build prepends the version.

namespace lootvale::platform::render::glsl {

// ---- lit meshes (instanced) ----
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aEmission;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform float uNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vEmission;
out vec4 vShadow;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Only offsets the shadow lookup; the lit normal comes from the face in the fragment shader.
    vec3 n = mat3(model) * aNormal;
    vNormal = dot(n, n) > 0.0 ? normalize(n) : vec3(0.0, 1.0, 0.0);
    vWorld = world.xyz;
    vColor = aColor;
    vEmission = aEmission;
    vShadow = uLightViewProjection * vec4(world.xyz + vNormal * uNormalOffset, 1.0);
    gl_Position = uViewProjection * world;
}
)";

// Lights in linear space, converts to display values, then mixes in the fog, so uFogColor is used
// unconverted and matches the sky's horizon. Lit() treats points outside the shadow map as lit.
// The small depth bias it subtracts keeps surfaces from shadowing themselves. The wrap gives a
// face edge-on to the sun 0.15 / 1.15, about 0.13 of full light, and reaches zero at a dot product
// of -0.15. Squaring the fog keeps the near part clear: with a range of 40 to 110, a point at 75
// gets 0.5, squared to 0.25.
inline constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vEmission;
in vec4 vShadow;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform int uShadowsOn;
uniform sampler2DShadow uShadowMap;
layout(location = 0) out vec4 oColor;

// Gamma 2 rather than 2.2: squares and roots cost a fraction of pow() on a phone (and on a
// software rasteriser) and look the same on flat colours.
vec3 ToLinear(vec3 c) { return c * c; }
vec3 ToDisplay(vec3 c) { return sqrt(max(c, vec3(0.0))); }

float Lit() {
    if (uShadowsOn == 0) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // Four comparisons half a texel apart, each filtered by the hardware over 2x2 texels: a
    // 3x3-texel soft edge for the price of four lookups.
    float z = p.z - 0.0015;
    float h = 0.5 * uShadowTexel;
    float sum = texture(uShadowMap, vec3(p.xy + vec2(-h, -h), z)) + texture(uShadowMap, vec3(p.xy + vec2(h, -h), z)) +
                texture(uShadowMap, vec3(p.xy + vec2(-h, h), z)) + texture(uShadowMap, vec3(p.xy + vec2(h, h), z));
    return sum * 0.25;
}

void main() {
    // Flat shading from the face itself: exact per triangle, so corners can be shared. Turned
    // toward the eye, which lights the seen side of a plane and every outside of a solid.
    vec3 face = cross(dFdx(vWorld), dFdy(vWorld));
    vec3 n = dot(face, face) > 1e-20 ? normalize(face) : normalize(vNormal);
    if (dot(n, uCameraPosition - vWorld) < 0.0) n = -n;
    vec3 albedo = ToLinear(vColor.rgb);
    vec3 toSun = -uSunDirection;
    // A little wrap keeps faces turned away from the sun from going flat and dark.
    float diffuse = clamp((dot(n, toSun) + 0.15) / 1.15, 0.0, 1.0);
    float shadow = mix(1.0, Lit(), uShadowStrength);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 light = albedo * (ambient + uSunColor * diffuse * shadow) + ToLinear(vEmission.rgb) * vEmission.a;
    vec3 color = ToDisplay(light);
    float distance = length(vWorld - uCameraPosition);
    float fog = clamp((distance - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    oColor = vec4(mix(color, uFogColor, fog * fog), vColor.a);
}
)";

// ---- shadow depth (instanced) ----
inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
uniform mat4 uLightViewProjection;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    gl_Position = uLightViewProjection * model * vec4(aPosition, 1.0);
}
)";

// The shadow framebuffer has no colour attachment, so this output is dropped and only the depth
// from rasterising is kept.
inline constexpr const char* kDepthFragment = R"(
layout(location = 0) out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

// ---- sky: a full-screen triangle shaded by the height of the view ray ----
inline constexpr const char* kSkyVertex = R"(
uniform mat4 uInverseViewProjection;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far = uInverseViewProjection * vec4(p, 1.0, 1.0);
    vec4 near = uInverseViewProjection * vec4(p, -1.0, 1.0);
    vRay = far.xyz / far.w - near.xyz / near.w;
    gl_Position = vec4(p, 0.9999, 1.0);
}
)";

// The ray is normalised again because interpolating across the triangle changes its length. Above
// the horizon the 0.6 power hurries the blend: a height of 0.1 is already about 25% uSkyTop. Below
// it, the factor 4 reaches full uSkyGround at a height of -0.25, roughly 14 degrees down.
inline constexpr const char* kSkyFragment = R"(
in vec3 vRay;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyGround;
layout(location = 0) out vec4 oColor;
void main() {
    float h = normalize(vRay).y;
    vec3 c = h >= 0.0 ? mix(uSkyHorizon, uSkyTop, pow(clamp(h, 0.0, 1.0), 0.6))
                      : mix(uSkyHorizon, uSkyGround, clamp(-h * 4.0, 0.0, 1.0));
    oColor = vec4(c, 1.0);
}
)";

// ---- textured, coloured quads: UI, text, icons, particles and world-space labels ----
inline constexpr const char* kSpriteVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProjection * vec4(aPosition, 1.0);
}
)";

// vColor arrives premultiplied from SpriteBatch::Quad and is blended with GL_ONE, so a texel's rgb
// must already be scaled by its own alpha, or soft edges come out too bright. The discard drops
// pixels fainter than about half an 8-bit step.
inline constexpr const char* kSpriteFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 oColor;
void main() {
    vec4 c = texture(uTexture, vUv) * vColor;
    if (c.a <= 0.002) discard;
    oColor = c;
}
)";

// ---- signed-distance text: the atlas holds distance to the glyph edge; the outline sits a little
// further out and fades with the outline colour's alpha.
inline constexpr const char* kTextFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
uniform sampler2D uTexture;
layout(location = 0) out vec4 oColor;
void main() {
    float d = texture(uTexture, vUv).r;
    float w = max(fwidth(d) * 0.75, 0.004);
    float fill = smoothstep(0.5 - w, 0.5 + w, d);
    float edge = smoothstep(0.5 - 0.16 - w, 0.5 - 0.16 + w, d);
    vec4 c = mix(vOutline * edge, vColor, fill);
    if (c.a <= 0.002) discard;
    oColor = c;
}
)";

inline constexpr const char* kTextVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
void main() {
    vUv = aUv;
    vColor = aColor;
    vOutline = aOutline;
    gl_Position = uProjection * vec4(aPosition, 1.0);
}
)";

// Every program the renderer builds, for checks that compile them all.
struct Program {
    const char* name;
    // Both bodies lack a version line, so they compile only with ShaderPrefix in front.
    const char* vertex;
    const char* fragment;
};
// Kept by hand: a new program is not covered until it is added here. The names match those given
// to Shader::Build by Renderer and SpriteBatch.
inline constexpr Program kPrograms[] = {
    {"mesh", kMeshVertex, kMeshFragment},       {"shadow depth", kDepthVertex, kDepthFragment},
    {"sky", kSkyVertex, kSkyFragment},          {"sprite", kSpriteVertex, kSpriteFragment},
    {"text", kTextVertex, kTextFragment},
};

}  // namespace lootvale::platform::render::glsl

#pragma once
// The renderer's shaders (GLSL 3.30 core). Lighting: wrapped (half-Lambert, squared) diffuse from
// one directional light plus ambient, the same in all 3D shaders.

namespace engine::gl {

inline constexpr const char* kLightingGlsl = R"(
uniform vec3 uLightDir;   // unit, the way the light travels, in the space of the normals
uniform vec3 uLightColor; // colour times intensity
uniform vec3 uAmbient;
vec3 Shade(vec3 albedo, vec3 n) {
    float wrap = dot(n, -uLightDir) * 0.5 + 0.5;
    return albedo * (uAmbient + uLightColor * (wrap * wrap));
}
)";

// --- meshes: per-instance model matrix, colour and face tint ---
inline constexpr const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iFaceColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vObjNormal;
out vec2 vUv;
flat out vec4 vColor;
flat out vec4 vFaceColor;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    mat3 m = mat3(model);
    // Inverse transpose keeps normals right under non-uniform scale (boxes stretched into walls).
    vNormal = transpose(inverse(m)) * aNormal;
    vObjNormal = aNormal;
    vUv = aUv;
    vColor = iColor;
    vFaceColor = iFaceColor;
    gl_Position = uViewProj * (model * vec4(aPos, 1.0));
}
)";

inline constexpr const char* kMeshFs = R"(
in vec3 vNormal;
in vec3 vObjNormal;
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vFaceColor;
uniform sampler2D uBaseMap;
uniform sampler2D uFaceMap;
uniform int uHasBaseMap;
uniform int uHasFace;
uniform int uTwoSided;
out vec4 oColor;
// The face covers the front cap of the sphere (object +Z) out to 60 degrees from its centre.
const float kFaceSin = 0.866;
void main() {
    vec4 albedo = vColor;
    if (uHasBaseMap != 0)
        albedo *= texture(uBaseMap, vUv);
    if (uHasFace != 0) {
        vec3 o = normalize(vObjNormal);
        if (o.z > 0.0) {
            // Seen from the front, the viewer's right is the object's -X.
            vec2 uv = vec2(0.5 - o.x / (2.0 * kFaceSin), 0.5 + o.y / (2.0 * kFaceSin));
            if (all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)))) {
                vec4 face = texture(uFaceMap, uv) * vFaceColor;
                albedo.rgb = mix(albedo.rgb, face.rgb, face.a);
            }
        }
    }
    vec3 n = normalize(vNormal);
    if (uTwoSided != 0 && !gl_FrontFacing)
        n = -n;
    oColor = vec4(Shade(albedo.rgb, n), 1.0);
}
)";

// --- balls as sphere impostors: one quad per ball facing the eye, ray-sphere hit per pixel ---
inline constexpr const char* kImpostorVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;   // (-1..1, -1..1)
layout(location = 1) in vec4 iSphere;   // world centre, radius
layout(location = 2) in vec4 iColor;
uniform mat4 uView;
uniform mat4 uProj;
out vec3 vViewPos;
flat out vec4 vSphere; // view-space centre, radius
flat out vec4 vColor;
void main() {
    vec3 c = (uView * vec4(iSphere.xyz, 1.0)).xyz;
    float r = iSphere.w;
    float d = length(c);
    vSphere = vec4(c, r);
    vColor = iColor;
    if (d <= r * 1.0001 || r <= 0.0) {
        // The eye is inside the ball (or the ball is empty): nothing sensible to show.
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        vViewPos = vec3(0.0);
        return;
    }
    // The quad sits at the centre, square to the eye-to-centre axis, just large enough to hold
    // the silhouette cone there (radius r * d / sqrt(d^2 - r^2)).
    vec3 w = c / d;
    vec3 up = abs(w.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 u = normalize(cross(up, w));
    vec3 v = cross(w, u);
    float s = r * d / sqrt(d * d - r * r);
    vec3 p = c + (aCorner.x * u + aCorner.y * v) * s;
    vViewPos = p;
    gl_Position = uProj * vec4(p, 1.0);
}
)";

inline constexpr const char* kImpostorFs = R"(
in vec3 vViewPos;
flat in vec4 vSphere;
flat in vec4 vColor;
uniform mat4 uProj;
out vec4 oColor;
void main() {
    vec3 rd = normalize(vViewPos);
    vec3 c = vSphere.xyz;
    float r = vSphere.w;
    float b = dot(rd, c);
    float h = b * b - dot(c, c) + r * r;
    if (h < 0.0)
        discard;
    vec3 hit = rd * (b - sqrt(h));
    vec3 n = (hit - c) / r;
    vec4 clip = uProj * vec4(hit, 1.0);
    gl_FragDepth = (clip.z / clip.w) * 0.5 + 0.5;
    oColor = vec4(Shade(vColor.rgb, n), 1.0);
}
)";

// --- balls as an instanced low-poly sphere (the measured alternative) ---
inline constexpr const char* kBallMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;     // unit-diameter sphere
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iSphere;  // world centre, radius
layout(location = 4) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vNormal;
flat out vec4 vColor;
void main() {
    vNormal = aNormal;
    vColor = iColor;
    gl_Position = uViewProj * vec4(iSphere.xyz + aPos * (2.0 * iSphere.w), 1.0);
}
)";

inline constexpr const char* kBallMeshFs = R"(
in vec3 vNormal;
flat in vec4 vColor;
out vec4 oColor;
void main() {
    oColor = vec4(Shade(vColor.rgb, normalize(vNormal)), 1.0);
}
)";

// --- UI in screen pixels, origin bottom-left ---
inline constexpr const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
    oColor = texture(uTex, vUv) * vColor;
}
)";

} // namespace engine::gl

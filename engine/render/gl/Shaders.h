/*
 * Holds the renderer's GLSL as string constants, paired by matching out and in names: a vertex
 * stage places instanced geometry and a fragment stage colours it. The mesh, ball, shadow and
 * particle fragment texts have no version line and call functions they don't define, so they
 * compile only behind a version line and kLightingGlsl, with kMarkGlsl as well for meshes and ball
 * impostors. Balls can travel as quads, points or low-poly spheres. Meshes are lit in world space
 * and impostors in view space, so the same light uniforms need different values per program. The
 * window passes share one attribute-free triangle and read an already drawn scene.
 */
#pragma once
// The renderer's shaders (GLSL 3.30 core). Lighting, the same in all 3D shaders: wrapped
// (half-Lambert, squared) diffuse from one directional light, hemisphere ambient (sky above,
// ground below), an optional Blinn highlight, and distance fog towards the horizon's colour.

namespace engine::gl {

// Shade expects n, toEye, uLightDir and uUp as unit vectors in one space; mixing world and view
// vectors gives plausible but wrong light. Wrapped diffuse reaches past the terminator: facing 1
// gives 1, facing 0 gives 0.5 squared = 0.25, facing -1 gives 0. The highlight is therefore held
// back by its own facing test, or it would show on the side turned away. It is added without
// albedo, so it keeps the light's colour. FogAmount eases both ends: with start 20 and end 100,
// distance 40 gives f = 0.25 and a fog share of about 0.16. A zero uFog.y turns fog off.
inline constexpr const char* kLightingGlsl = R"(
uniform vec3 uLightDir;      // unit, the way the light travels, in the space of the normals
uniform vec3 uLightColor;    // colour times intensity
uniform vec3 uAmbient;       // from the sky
uniform vec3 uGroundAmbient; // from the ground
uniform vec3 uUp;            // world up in the space of the normals
uniform float uSpecular;
uniform vec3 uFogColor;
uniform vec2 uFog;           // start, 1 / (end - start)
vec3 Shade(vec3 albedo, vec3 n, vec3 toEye) {
    float facing = dot(n, -uLightDir);
    float wrap = facing * 0.5 + 0.5;
    vec3 ambient = mix(uGroundAmbient, uAmbient, dot(n, uUp) * 0.5 + 0.5);
    vec3 c = albedo * (ambient + uLightColor * (wrap * wrap));
    if (uSpecular > 0.0 && facing > 0.0) {
        vec3 h = normalize(toEye - uLightDir);
        c += uLightColor * (uSpecular * pow(clamp(dot(n, h), 0.0, 1.0), 64.0));
    }
    return c;
}
float FogAmount(float dist) {
    float f = clamp((dist - uFog.x) * uFog.y, 0.0, 1.0);
    return f * f * (3.0 - 2.0 * f);
}
vec3 Fog(vec3 c, float dist) {
    return mix(c, uFogColor, FogAmount(dist));
}
)";

// The colour aid's shapes, the same on balls and meshes. q runs over the shape's unit disc (on a
// ball its silhouette: x right, y up as seen; on a mesh one stamp: x along it, y across it as
// seen), px is the size of one pixel in q's units.
inline constexpr const char* kMarkGlsl = R"(
// A mark at full strength from 3 pixels of radius, where all four shapes read; gone below 2,
// where they are a pixel or two of noise that only muddies the colour, which then shows plain.
const float kMarkFadeFrom = 2.0;
const float kMarkFadeTo = 3.0;
// The shapes (MarkShape: 1 a dot, 2 a bar, 3 a ring, 4 a cross, as ColourMarks::Distance has them)
// as a distance from the outline (negative inside), so that the edge is smoothed over one pixel.
float MarkDistance(int shape, vec2 q) {
    float d = length(q);
    if (shape == 1)
        return d - 0.5;
    if (shape == 2)
        return max(abs(q.y) - 0.28, abs(q.x) - 0.8);
    if (shape == 3)
        return abs(d - 0.53) - 0.17;
    return max(min(abs(q.x), abs(q.y)) - 0.17, d - 0.8);
}
// The colour with the shape over it: dark on light colours, light on dark ones (always the
// stronger contrast).
vec3 Marked(vec3 base, int shape, vec2 q, float px) {
    if (shape < 1 || shape > 4)
        return base;
    float strength = smoothstep(kMarkFadeFrom, kMarkFadeTo, 1.0 / max(px, 1e-4));
    float cover = clamp(0.5 - MarkDistance(shape, q) / max(px, 1e-4), 0.0, 1.0) * strength;
    float luma = dot(base, vec3(0.2126, 0.7152, 0.0722));
    vec3 mark = luma > 0.3 ? base * 0.12 : mix(base, vec3(1.0), 0.85);
    return mix(base, mark, cover);
}
)";

// --- the sky: a screen-wide quad at the far plane from the horizon up (below it the clear colour
// is the horizon's), drawn after the opaque scene so only the pixels nothing covers are shaded;
// zenith to horizon by the view ray ---
inline constexpr const char* kSkyVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner; // (0..1, 0..1)
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform float uBottom; // the lowest screen row (NDC) the sky can show in
out vec3 vDir;
void main() {
    vec2 ndc = vec2(aCorner.x * 2.0 - 1.0, mix(uBottom, 1.0, aCorner.y));
    // Points of the far plane map affinely onto the screen, so the ray interpolates exactly.
    vec4 far = uInvViewProj * vec4(ndc, 1.0, 1.0);
    vDir = far.xyz / far.w - uEye;
    gl_Position = vec4(ndc, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFs = R"(#version 330 core
in vec3 vDir;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSunDir; // towards the light
out vec4 oColor;
void main() {
    vec3 dir = normalize(vDir);
    float up = max(dir.y, 0.0);
    // Overhead (from about 12 degrees up) the sky is the camera's background colour.
    vec3 c = mix(uHorizon, uZenith, smoothstep(0.0, 0.2, up));
    // A faint glow around the light's direction and a haze band just over the horizon.
    float sun = max(dot(dir, uSunDir), 0.0);
    sun *= sun;
    sun *= sun;
    c += vec3(1.0, 0.95, 0.85) * (0.25 * sun * sun * sun);
    c = mix(c, min(uHorizon * 1.03, vec3(1.0)), exp(-up * 30.0) * 0.5);
    oColor = vec4(c, 1.0);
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
layout(location = 9) in float iMark;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vObjNormal;
out vec3 vWorldPos;
out vec2 vUv;
flat out vec4 vColor;
flat out vec4 vFaceColor;
flat out float vMark;
flat out vec4 vMarkAxis;   // object z in the world (unit), half the mesh's width
flat out vec3 vMarkOrigin; // the object's origin in the world
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPos, 1.0);
    vWorldPos = world.xyz;
    mat3 m = mat3(model);
    // The cofactor matrix (the inverse transpose times the determinant) keeps normals right under
    // non-uniform scale (boxes stretched into walls) at the cost of three cross products; the
    // fragment shader normalises.
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    vNormal = cof * aNormal;
    vObjNormal = aNormal;
    vUv = aUv;
    vColor = iColor;
    vFaceColor = iFaceColor;
    vMark = iMark;
    vMarkAxis = vec4(m[2] / max(length(m[2]), 1e-8), 0.25 * (length(m[0]) + length(m[1])));
    vMarkOrigin = model[3].xyz;
    gl_Position = uViewProj * world;
}
)";

// Albedo is built in order: base map, face, mark, ground pattern; lighting and fog come last so
// they act on all of it. fwidth runs before any branch, and MeshMark takes its derivatives before
// its test for the ends, because derivatives are undefined where neighbouring pixels take
// different branches. The early exit on shape is harmless to them, as vMark is flat. Stamps repeat
// every 5 radii: along = 6 gives fract(1.7) - 0.5 = 0.2, so 1 radius past the stamp centred at 5.
// The ground pattern needs a normal near straight up and a height within 0.02 of uGroundY, so
// raised tops keep their plain colour.
inline constexpr const char* kMeshFs = R"(
in vec3 vNormal;
in vec3 vObjNormal;
in vec3 vWorldPos;
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vFaceColor;
flat in float vMark;
flat in vec4 vMarkAxis;
flat in vec3 vMarkOrigin;
uniform vec3 uEye;
uniform float uGroundY;
uniform float uGroundPattern;
uniform sampler2D uBaseMap;
uniform sampler2D uFaceMap;
uniform int uHasBaseMap;
uniform int uHasFace;
uniform int uTwoSided;
out vec4 oColor;
// The face covers the front cap of the sphere (object +Z) out to 60 degrees from its centre.
const float kFaceSin = 0.866;
uniform vec4 uPath; // centre x, half width (0: no path)
uniform vec3 uPathColor;
// An arithmetic hash (no sine: cheap and the same on every driver).
float Hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}
// Smooth value noise, 0..1.
float Noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), f.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), f.x),
               f.y);
}
// The ground: broad patches of light and shade in the grass, fine tufts near the eye (they fade
// out where a pixel would span them: no shimmer in the distance), a path with soft, wandering edges
// and two worn tracks, and a little more light with distance, so the eye reads how far the ground
// goes. At most three noise lookups a pixel: it covers half the screen.
vec3 GroundAlbedo(vec3 grass, vec2 p, float pixel, float dist) {
    float shade = 0.88 + 0.22 * Noise(p * 0.11);
    float fine = clamp(1.0 - pixel * 5.0, 0.0, 1.0);
    float n = fine > 0.0 ? Noise(p * 3.1) - 0.5 : 0.0;
    vec3 c = grass * shade * (1.0 + n * 0.16 * fine);
    if (uPath.y > 0.0) {
        float wander = 0.28 * sin(p.y * 0.21) + 0.14 * sin(p.y * 0.53 + 1.7);
        float d = abs(p.x - uPath.x - wander);
        float soft = 0.3 + pixel;
        float onPath = 1.0 - smoothstep(uPath.y - soft, uPath.y + soft, d);
        if (onPath > 0.0) {
            vec3 path = uPathColor * (0.9 + 0.2 * shade) * (1.0 + n * 0.25 * fine);
            float track = smoothstep(0.25, 0.0, abs(d - uPath.y * 0.5));
            path *= 1.0 - 0.08 * track * clamp(1.0 - pixel * 4.0, 0.0, 1.0);
            c = mix(c, path, onPath);
        }
    }
    return c * mix(0.86, 1.1, smoothstep(3.0, 70.0, dist));
}
// The mark in a row of stamps along the mesh's axis, drawn flat on the plane through the axis
// that faces the eye (seen through the surface, as a ball's is on its face), so a turning barrel
// shows the same shapes from every side; none on the ends. A mesh seen at a slant is shortened
// along its axis on the screen: the stamps are drawn that much longer on the plane, so that they
// look as round as on a ball (up to a slant of 3 to 1).
const float kStampRadii = 5.0; // from one stamp to the next
vec3 MeshMark(vec3 base) {
    int shape = int(vMark + 0.5);
    if (shape < 1)
        return base;
    vec3 axis = vMarkAxis.xyz;
    float r = max(vMarkAxis.w, 1e-6);
    vec3 side = cross(axis, uEye - vMarkOrigin);
    side /= max(length(side), 1e-8);
    vec3 facing = cross(side, axis);
    vec3 ray = vWorldPos - uEye;
    float denom = dot(ray, facing);
    vec3 onPlane = uEye + ray * (dot(vMarkOrigin - uEye, facing) / (abs(denom) > 1e-8 ? denom : 1e-8)) - vMarkOrigin;
    float along = dot(onPlane, axis) / r;
    float across = dot(onPlane, side) / r; // -1 to 1 from one outline to the other
    float px = length(vec2(dFdx(across), dFdy(across)));
    float shortened = clamp(px / max(length(vec2(dFdx(along), dFdy(along))), 1e-6), 0.34, 1.0);
    if (abs(normalize(vObjNormal).z) > 0.5)
        return base;
    float fromStamp = (fract(along / kStampRadii + 0.5) - 0.5) * kStampRadii;
    return Marked(base, shape, vec2(fromStamp * shortened, across), px);
}
void main() {
    vec4 albedo = vColor;
    vec2 w = fwidth(vWorldPos.xz);
    float pixel = max(w.x, w.y);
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
    albedo.rgb = MeshMark(albedo.rgb);
    vec3 n = normalize(vNormal);
    if (uTwoSided != 0 && !gl_FrontFacing)
        n = -n;
    vec3 toEye = uEye - vWorldPos;
    float dist = length(toEye);
    if (uGroundPattern > 0.0 && n.y > 0.95 && abs(vWorldPos.y - uGroundY) < 0.02)
        albedo.rgb = mix(albedo.rgb, GroundAlbedo(albedo.rgb, vWorldPos.xz, pixel, dist), uGroundPattern);
    oColor = vec4(Fog(Shade(albedo.rgb, n, toEye / max(dist, 1e-4)), dist), 1.0);
}
)";

// --- balls as sphere impostors: one quad per ball facing the eye, ray-sphere hit per pixel ---
inline constexpr const char* kImpostorVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;   // (-1..1, -1..1)
layout(location = 1) in vec4 iSphere;   // world centre, radius
layout(location = 2) in vec4 iColor;
uniform mat4 uView;
uniform mat4 uProj;
// Non-zero: the whole quad lies at the depth of the ball's nearest point (the fragment shader then
// writes no depth of its own, and what is hidden is rejected before it is shaded).
uniform int uFlatDepth;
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
    if (uFlatDepth != 0) {
        // A ball reaching past the near plane lies on it.
        vec4 nearest = uProj * vec4(0.0, 0.0, c.z - r, 1.0);
        gl_Position.z = clamp(nearest.z / nearest.w, -0.999999, 1.0) * gl_Position.w;
    }
}
)";

// A ball a few pixels across as one point at the depth of its nearest point (for a CPU
// rasterizer, where a point costs a quarter of the quad's vertices and half its triangles): the
// impostor quad's square on the screen.
inline constexpr const char* kBallPointVs = R"(#version 330 core
layout(location = 1) in vec4 iSphere; // world centre, radius
layout(location = 2) in vec4 iColor;
uniform mat4 uView;
uniform mat4 uProj;
uniform float uPixelScale; // pixels for a unit at unit depth
flat out vec4 vSphere;
flat out vec4 vColor;
flat out vec3 vU;
flat out vec3 vV;
void main() {
    vec3 c = (uView * vec4(iSphere.xyz, 1.0)).xyz;
    float r = iSphere.w;
    float d = length(c);
    vSphere = vec4(c, r);
    vColor = iColor;
    vU = vec3(0.0);
    vV = vec3(0.0);
    gl_PointSize = 1.0;
    if (d <= r * 1.0001 || r <= 0.0 || c.z <= r) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    vec3 w = c / d;
    vec3 up = abs(w.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 u = normalize(cross(up, w));
    vec3 v = cross(w, u);
    float s = r * d / sqrt(d * d - r * r);
    // The quad's square: no wider, or the half pixel round the silhouette that the shader's
    // coverage lets through would fatten every ball.
    gl_PointSize = 2.0 * s * uPixelScale / c.z;
    vU = u * s;
    vV = v * s;
    gl_Position = uProj * vec4(c, 1.0);
    vec4 nearest = uProj * vec4(0.0, 0.0, c.z - r, 1.0);
    gl_Position.z = clamp(nearest.z / nearest.w, -0.999999, 1.0) * gl_Position.w;
}
)";

// In view space the eye is the origin, so the ray needs no start point and uLightDir and uUp must
// be view-space too. b is the distance along the ray to its closest approach, h the squared radius
// minus the squared miss distance: centre (0,0,10), radius 1, middle ray gives b = 10, h = 1, hit
// at 9. On the silhouette h is 0 and cover 0.5; just outside h is negative, hence the max before
// sqrt. The colour's alpha is a mark code, not opacity: 1 means none, 0.9375 a dot, 0.75 a cross.
// POINT_SPRITE must be defined ahead of this text when kBallPointVs is used.
inline constexpr const char* kImpostorFs = R"(
// The colour aid's shape on a ball, from its colour's alpha (1: none): drawn flat on the ball's
// face as seen, so it reads the same from every side; q runs over the silhouette's unit disc.
vec3 BallMark(vec4 color, vec3 offset, vec3 centre, float r) {
    int shape = int(floor((1.0 - color.a) * 16.0 + 0.5));
    if (shape < 1 || shape > 4)
        return color.rgb;
    vec3 w = normalize(centre);
    vec3 up = abs(w.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 u = normalize(cross(up, w));
    vec3 v = cross(w, u);
    vec2 q = vec2(dot(offset, u), dot(offset, v)) / r;
    return Marked(color.rgb, shape, q, length(vec2(dFdx(q.x), dFdy(q.x))));
}
#ifdef POINT_SPRITE
// A point of its own size (kBallPointVs): the quad's point across the square, from its corner.
flat in vec3 vU;
flat in vec3 vV;
#else
in vec3 vViewPos;
#endif
flat in vec4 vSphere;
flat in vec4 vColor;
uniform mat4 uProj;
out vec4 oColor;
void main() {
#ifdef POINT_SPRITE
    vec2 corner = gl_PointCoord * 2.0 - 1.0;
    vec3 rd = normalize(vSphere.xyz + corner.x * vU + corner.y * vV);
#else
    vec3 rd = normalize(vViewPos);
#endif
    vec3 c = vSphere.xyz;
    float r = vSphere.w;
    float b = dot(rd, c);
    float h = b * b - dot(c, c) + r * r;
    // How much of the pixel the ball covers, from how fast h changes across it: in a multisampled
    // window this alpha becomes the share of samples covered, so the silhouette is smoothed too.
    float cover = clamp(0.5 + h / max(fwidth(h), 1e-20), 0.0, 1.0);
    if (cover <= 0.0)
        discard;
    vec3 hit = rd * (b - sqrt(max(h, 0.0)));
    // Normalised: far, tiny balls lose precision in the hit, and the highlight's power would blow
    // a normal longer than one up to white.
    vec3 n = normalize(hit - c);
#ifndef FLAT_DEPTH
    vec4 clip = uProj * vec4(hit, 1.0);
    gl_FragDepth = (clip.z / clip.w) * 0.5 + 0.5;
#endif
    float dist = length(hit);
    oColor = vec4(Fog(Shade(BallMark(vColor, hit - c, c, r), n, -hit / dist), dist), cover);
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
out vec3 vWorldPos;
flat out vec4 vColor;
void main() {
    vNormal = aNormal;
    vColor = iColor;
    vWorldPos = iSphere.xyz + aPos * (2.0 * iSphere.w);
    gl_Position = uViewProj * vec4(vWorldPos, 1.0);
}
)";

// Needs kLightingGlsl in front but not kMarkGlsl: only the colour's rgb is read, so a mark code
// carried in alpha has no effect on balls drawn this way. Lighting is in world space here, unlike
// kImpostorFs, so a switch between the two ball paths must also switch the space of uLightDir and
// uUp. The vertex stage only scales evenly and moves the sphere, which is why its normals pass
// through untouched. They still need normalising per pixel, since interpolation shortens them:
// halfway between two unit normals 60 degrees apart the length is 0.87, which would dim the light
// and weaken the highlight.
inline constexpr const char* kBallMeshFs = R"(
in vec3 vNormal;
in vec3 vWorldPos;
flat in vec4 vColor;
uniform vec3 uEye;
out vec4 oColor;
void main() {
    vec3 toEye = uEye - vWorldPos;
    float dist = length(toEye);
    oColor = vec4(Fog(Shade(vColor.rgb, normalize(vNormal), toEye / dist), dist), 1.0);
}
)";

// --- blob shadows: soft dark discs lying on the ground plane, one instanced quad each ---
inline constexpr const char* kShadowVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iBlob; // ground x, z, radius, strength
uniform mat4 uViewProj;
uniform float uGroundY;
out vec2 vCorner;
out vec3 vWorldPos;
flat out float vStrength;
void main() {
    vCorner = aCorner;
    vStrength = iBlob.w;
    vWorldPos = vec3(iBlob.x + aCorner.x * iBlob.z, uGroundY, iBlob.y + aCorner.y * iBlob.z);
    gl_Position = uViewProj * vec4(vWorldPos, 1.0);
}
)";

// Uses only FogAmount from kLightingGlsl, which must stand in front. Distance fades the alpha
// instead of tinting the colour: the ground below already carries fog, and a dark disc at full
// strength would show through it. The disc keeps its full strength out to 0.15 of the radius and
// falls to nothing at the rim, so the discard there drops only pixels that would add nothing. For
// example, strength 0.5 at d = 0.575 (half faded) with a fog amount of 0.5 gives alpha 0.125. The
// colour is not multiplied by alpha, so the blend has to weight it by source alpha.
inline constexpr const char* kShadowFs = R"(
in vec2 vCorner;
in vec3 vWorldPos;
flat in float vStrength;
uniform vec3 uEye;
out vec4 oColor;
void main() {
    float d = length(vCorner);
    if (d >= 1.0)
        discard;
    float a = vStrength * (1.0 - smoothstep(0.15, 1.0, d)) * (1.0 - FogAmount(length(uEye - vWorldPos)));
    oColor = vec4(0.05, 0.07, 0.12, a);
}
)";

// --- particles: screen-facing quads, soft round puffs, bright sparks, spinning confetti ---
inline constexpr const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
layout(location = 3) in vec4 iSpinShape;
uniform mat4 uView;
uniform mat4 uProj;
out vec2 vCorner;
out float vDist;
flat out vec4 vColor;
flat out float vShape;
void main() {
    vec3 c = (uView * vec4(iPosSize.xyz, 1.0)).xyz;
    float sn = sin(iSpinShape.x), cs = cos(iSpinShape.x);
    vec2 k = vec2(cs * aCorner.x - sn * aCorner.y, sn * aCorner.x + cs * aCorner.y);
    vCorner = aCorner;
    vColor = iColor;
    vShape = iSpinShape.y;
    vDist = length(c);
    gl_Position = uProj * vec4(c + vec3(k * iPosSize.w, 0.0), 1.0);
}
)";

// vShape is a float compared at half steps: 0 is a puff, 1 a spark, and from 1.5 up the quad stays
// a plain square. Spin turns the quad's corners in the vertex stage while vCorner stays unturned,
// so round falloffs look the same at any angle. A puff at d = 0.6 has half its alpha; a spark is
// white at its centre and back to its own colour by 0.45. vDist is measured to the particle's
// centre, so fog is even across the quad. Fog acts twice, on colour and on alpha, so distant
// particles melt away instead of leaving fog-coloured patches. No light is applied.
inline constexpr const char* kParticleFs = R"(
in vec2 vCorner;
in float vDist;
flat in vec4 vColor;
flat in float vShape;
out vec4 oColor;
void main() {
    float d = length(vCorner);
    vec4 c = vColor;
    if (vShape < 0.5) {
        c.a *= 1.0 - smoothstep(0.2, 1.0, d);                   // a soft puff
    } else if (vShape < 1.5) {
        c.rgb = mix(c.rgb, vec3(1.0), 1.0 - smoothstep(0.0, 0.45, d)); // a white-hot core
        c.a *= 1.0 - smoothstep(0.35, 1.0, d);
    }
    if (c.a <= 0.01)
        discard;
    oColor = vec4(Fog(c.rgb, vDist), c.a * (1.0 - FogAmount(vDist)));
}
)";

// --- edge smoothing for a window without multisampling: the scene's picture drawn over the window
// once more, each pixel on a strong edge (its neighbours' brightness far apart) blended with them ---
inline constexpr const char* kSmoothVs = R"(#version 330 core
out vec2 vUv;
void main() {
    // One triangle over the whole window.
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Comes complete with its version line and own Luma, so nothing goes in front of it. It pairs with
// kSmoothVs, which makes (-1,-1), (3,-1), (-1,3) from gl_VertexID: draw three vertices, no
// attributes. uTexel is one over the scene texture's size, and that texture must not be the target
// being drawn to. The contrast needed grows with brightness, with a floor so that noise in dark
// areas is left alone. With hi = 1 and lo = 0.8 the edge is 0.5 and the blend 0.375. At full edge
// the pixel keeps 0.4 of itself and each neighbour gives 0.15, so flat brightness is preserved.
inline constexpr const char* kSmoothFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 oColor;
float Luma(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}
void main() {
    vec3 c = texture(uScene, vUv).rgb;
    vec3 n = texture(uScene, vUv + vec2(0.0, uTexel.y)).rgb;
    vec3 s = texture(uScene, vUv - vec2(0.0, uTexel.y)).rgb;
    vec3 e = texture(uScene, vUv + vec2(uTexel.x, 0.0)).rgb;
    vec3 w = texture(uScene, vUv - vec2(uTexel.x, 0.0)).rgb;
    float lc = Luma(c), ln = Luma(n), ls = Luma(s), le = Luma(e), lw = Luma(w);
    float lo = min(lc, min(min(ln, ls), min(le, lw)));
    float hi = max(lc, max(max(ln, ls), max(le, lw)));
    float edge = smoothstep(max(0.04, hi * 0.1), max(0.12, hi * 0.3), hi - lo);
    oColor = vec4(mix(c, (n + s + e + w + c) * 0.2, 0.75 * edge), 1.0);
}
)";

// --- edge smoothing of a scene drawn at a lower resolution, before it is stretched: along each
// strong edge (found from the corners' brightness) the pixel takes the average of samples taken
// along the edge, up to four texels either way; where that average would stray outside the
// brightness of the neighbourhood (a fine detail, not an edge) the two nearest samples only. The
// pixel and its corners are read as whole texels (drawn at the scene's own size, each pixel is one
// texel): on a CPU rasterizer that is far cheaper than a filtered sample ---
inline constexpr const char* kEdgeSmoothFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 oColor;
float Luma(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}
void main() {
    ivec2 at = ivec2(gl_FragCoord.xy);
    ivec2 lo2 = max(at - 1, ivec2(0));
    ivec2 hi2 = min(at + 1, textureSize(uScene, 0) - 1); // the border clamps, as the filtered samples do
    vec3 m = texelFetch(uScene, at, 0).rgb;
    float lm = Luma(m);
    float nw = Luma(texelFetch(uScene, ivec2(lo2.x, hi2.y), 0).rgb);
    float ne = Luma(texelFetch(uScene, hi2, 0).rgb);
    float sw = Luma(texelFetch(uScene, lo2, 0).rgb);
    float se = Luma(texelFetch(uScene, ivec2(hi2.x, lo2.y), 0).rgb);
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));
    if (hi - lo < max(0.03, hi * 0.12)) {
        oColor = vec4(m, 1.0); // no edge here: most of the picture stops after five reads
        return;
    }
    // Across the edge the brightness changes fastest; the edge runs square to that.
    vec2 dir = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-4.0), vec2(4.0)) * uTexel;
    vec3 a = 0.5 * (texture(uScene, vUv - dir / 6.0).rgb + texture(uScene, vUv + dir / 6.0).rgb);
    vec3 b = 0.5 * a + 0.25 * (texture(uScene, vUv - dir * 0.5).rgb + texture(uScene, vUv + dir * 0.5).rgb);
    float lb = Luma(b);
    oColor = vec4(lb < lo || lb > hi ? a : b, 1.0);
}
)";

// --- a picture stretched over the window with linear filtering: one draw of one filtered sample a
// pixel. On a CPU rasterizer this is several times cheaper than the framebuffer blit doing the
// same ---
inline constexpr const char* kStretchFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
out vec4 oColor;
void main() {
    oColor = vec4(texture(uScene, vUv).rgb, 1.0);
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

// Texture and vertex colour multiply in all four channels, so a white opaque texel shows the
// vertex colour as it is, and alphas of 0.5 and 0.5 give 0.25. The result is not multiplied by
// alpha here; blending must suit how the texture and colours were prepared. A texture with only a
// red channel reads as (r, 0, 0, 1), so coverage kept that way needs a swizzle to reach alpha.
// kUiVs maps pixel (400, 300) of an 800 by 600 uScreen to the centre and puts everything at middle
// depth, so with depth testing on, nearer scene pixels would hide the UI.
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

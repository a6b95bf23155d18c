#pragma once
// What one frame shows, as plain data: the renderer draws it, tests and benchmarks build it by hand,
// and the scene gatherer fills it from the scene's cameras and renderers each frame.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Font.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

/// A perspective camera. Looks along its rotation's +Z with +Y up (left-handed world).
struct CameraView {
    glm::vec3 position{0.0f, 1.0f, -10.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; // (w, x, y, z) constructor order
    float fieldOfView = 60.0f;                  ///< vertical, degrees
    float nearClip = 0.3f;                      ///< metres
    float farClip = 1000.0f;                    ///< metres
    /// Narrower than this aspect (width / height), the view keeps the width it has at this aspect
    /// (the vertical field grows instead); 0: the vertical field is kept at every aspect.
    float fitAspect = 0.0f;
    /// How far the picture moves up (in half screens) when the window is narrowest (aspect 0), in
    /// proportion on the way there from fitAspect: more ground and less sky in a tall window.
    float narrowShift = 0.0f;
};

/// One directional light with soft (wrapped) shading plus an ambient term.
struct DirectionalLight {
    glm::vec3 direction{0.35f, -0.8f, 0.5f}; ///< the way the light travels; need not be unit length
    glm::vec3 color{1.0f, 0.97f, 0.92f};
    float intensity = 0.85f;
    glm::vec3 ambient{0.38f, 0.40f, 0.45f};
};

/// The world around the scene: a sky that fades from `skyColor` overhead to `horizon`, distance
/// fog of the horizon's colour, ambient light from the sky above and the ground below, and the
/// ground plane (y = groundHeight, facing up), which shows patches of light and shade (and a path,
/// when there is one) and takes blob shadows.
struct Environment {
    glm::vec3 horizon{0.80f, 0.87f, 0.93f};
    float fogStart = 30.0f; ///< metres from the eye
    float fogEnd = 150.0f;
    glm::vec3 groundAmbient{0.26f, 0.25f, 0.22f}; ///< ambient from below (the sky's is the light's)
    float groundHeight = 0.0f;
    float groundPattern = 1.0f; ///< 0: a flat ground
    /// A path across the ground along world z, centred on x = pathX (half width 0: none).
    float pathX = 0.0f;
    float pathHalfWidth = 0.0f;
    glm::vec3 pathColor{0.62f, 0.54f, 0.42f};
    float ballSpecular = 0.3f; ///< highlight strength on balls
    bool ballShadows = true;   ///< contact and body shadows under the balls
};

/// A soft dark disc on the ground: the contact shadow of something standing or lying there.
struct BlobShadow {
    glm::vec2 groundXZ{0.0f};
    float radius = 0.3f;
    float strength = 0.5f; ///< darkening at the centre, 0..1
};

/// A screen-facing particle of the effects (engine/render/Particles.h).
struct ParticleInstance {
    glm::vec3 position{0.0f};
    float size = 0.05f; ///< half width, metres
    glm::vec4 color{1.0f};
    float spin = 0.0f;  ///< radians, for square confetti
    float shape = 0.0f; ///< 0: soft round, 1: bright spark, 2: confetti square
    float pad0 = 0.0f, pad1 = 0.0f;
};

/// A plain coloured ball: the bulk of every frame (enemy bodies, gun balls).
struct BallInstance {
    glm::vec3 center{0.0f};
    float radius = 0.5f; ///< metres
    glm::vec4 color{1.0f};
};

/// A material as the renderer sees it: a colour, times a texture when there is one.
struct SurfaceMaterial {
    glm::vec4 color{1.0f};
    TextureRef baseMap;
};

/// A mesh drawn with its object-to-world matrix. Instances sharing mesh and textures are drawn together.
struct MeshInstance {
    MeshRef mesh;
    glm::mat4 model{1.0f};
    SurfaceMaterial material;
    /// A face decal on the front (+Z) cap of a sphere: the head ball's first material slot, whose
    /// texture is shown over `material` where its alpha covers.
    std::optional<SurfaceMaterial> face;
    /// A shape (MarkShape's number; 0: none) stamped over the colour in a row along the mesh's
    /// object z, one every two and a half mesh widths, each as wide as the mesh and facing the
    /// eye: made for a built-in cylinder (a barrel).
    int mark = 0;
};

/// A rectangle in screen pixels, origin bottom-left.
struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
    glm::vec4 color{1.0f};
    TextureRef texture;       ///< none: solid colour
    glm::vec4 uv{0, 0, 1, 1}; ///< u0, v0, u1, v1 with v0 at the BOTTOM edge of the rect
};

/// A line of UTF-8 text; `position` is the left end of the first line's baseline, in screen pixels.
struct UiText {
    glm::vec2 position{0.0f};
    float pixelSize = 24.0f;
    glm::vec4 color{1.0f};
    std::string text;
    std::shared_ptr<Font> font; ///< none: Font::Default()
};

using UiCommand = std::variant<UiRect, UiText>;

struct RenderList {
    glm::vec4 skyColor{0.53f, 0.72f, 0.90f, 1.0f};
    CameraView camera;
    DirectionalLight light;
    Environment environment;
    std::vector<BallInstance> balls;
    /// Extra blob shadows (bodies); balls near the ground get theirs from the renderer itself.
    std::vector<BlobShadow> shadows;
    std::vector<ParticleInstance> particles;
    std::vector<MeshInstance> meshes;
    std::vector<UiCommand> ui; ///< drawn in order, later on top

    void Clear() {
        balls.clear();
        shadows.clear();
        particles.clear();
        meshes.clear();
        ui.clear();
    }
};

} // namespace engine

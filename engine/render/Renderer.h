#pragma once
// The OpenGL 3.3 renderer. Everything GL lives behind this header (engine/render/gl/); create
// it only with a current GL context (engine/platform/Window). Headless runs never create one.
//
// A frame: the sky (a gradient from the zenith down to the horizon), meshes grouped by mesh and
// textures (one instanced draw per group; the ground plane shows a faint pattern), blob shadows
// on the ground (the list's own and one under every ball near the ground), balls as sphere
// impostors in one instanced draw (one screen-facing quad each, the sphere's normal and depth
// computed per pixel), the particles, then the UI in screen pixels (solid rects and text share the font
// atlas, so they batch; each textured image breaks the batch).
#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/render/Image.h"
#include "engine/render/RenderList.h"

namespace engine {

/// How balls are drawn. Impostors are the default; the instanced mesh is kept to measure against.
/// ImpostorList draws the same impostors from one plain list of quads (four corners a ball, made
/// on the CPU) instead of one instanced quad: the same picture, and far cheaper to hand to a CPU
/// rasterizer, whose vertex stage pays for each instance. FlatImpostorList draws that list nearest
/// ball first, each ball's quad at the depth of its nearest point, with no depth worked out per
/// pixel: a CPU rasterizer then rejects the pixels of hidden balls before it shades them. Where
/// balls of one size do not pass into each other that is the same picture; where a ball passes
/// into another ball or a mesh, the one whose nearest point is nearer covers the other.
enum class BallMode { Impostor, InstancedMesh, ImpostorList, FlatImpostorList };

struct RendererSettings {
    BallMode ballMode = BallMode::Impostor;
    /// Rings and segments of the ball mesh in InstancedMesh mode (8 x 6: 80 triangles).
    int ballMeshSegments = 8;
    int ballMeshRings = 6;
    /// Draw the scene 4x multisampled when the context offers it (else, or when false, its edges
    /// are smoothed by a post-process).
    bool multisample = true;
};

/// Counters of the last frame.
struct FrameStats {
    int drawCalls = 0;
    int balls = 0;
    int meshInstances = 0;
    int uiQuads = 0;
    int shadows = 0; ///< blob shadows laid on the ground
    int particles = 0;
};

class Renderer {
public:
    /// Needs a current OpenGL 3.3 core context. Null, with a log line, when shaders fail to build.
    static std::unique_ptr<Renderer> Create(const RendererSettings& settings = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws `list` into the current framebuffer of `framebufferSize` pixels. With `sceneHeld` (a
    /// screen that waits for the player, whose scene behind the panel is held) the meshes, shadows,
    /// balls and sky may be those of the last frame drawn so (kept in a target of their own, when
    /// the scene has its own target): only the particles and the UI are drawn again, as long as
    /// the camera, light, environment, sizes and the number of things in the scene are the same.
    void Render(const RenderList& list, glm::ivec2 framebufferSize, bool sceneHeld = false);
    /// The counters of the last Render.
    const FrameStats& Stats() const;
    /// Waits for the GPU to finish (benchmarks time whole frames with it).
    void Finish();

    /// The back buffer as drawn so far (call after Render, before the swap), top row first.
    Image ReadBackBuffer() const;
    /// ReadBackBuffer written as PNG; false and a log line on failure.
    bool SaveScreenshot(const std::string& path) const;

    void SetBallMode(BallMode mode);
    BallMode GetBallMode() const;

    /// Whether the context draws on the CPU (Mesa's llvmpipe or softpipe), where every pixel of
    /// the full-screen sky, fog and ground costs CPU time.
    bool SoftwareRasterizer() const;
    /// Fewer vertices for a CPU rasterizer, whose vertex stage runs on the thread that draws: spheres
    /// a few pixels across drawn with a coarser sphere (their silhouette and shading barely
    /// differ at that size) and the blob shadows as one plain list of quads instead of instanced.
    /// Off by default.
    void SetVertexThrift(bool on);
    bool GetVertexThrift() const;
    /// Draws the 3D scene at `scale` (clamped to 0.25..1) of the framebuffer's width and height
    /// and stretches it over the framebuffer; the UI is drawn over it at full resolution. 1 (the
    /// default): the scene at full resolution.
    void SetSceneScale(float scale);
    float GetSceneScale() const;

    /// Frames held back by one (for a played window on a CPU rasterizer, whose threads can draw one
    /// frame while the game computes the next). With a `present` callback, Render() draws the frame's
    /// 3D scene into the scene's own target and hands it to the rasterizer without waiting; the
    /// picture is finished (the scene smoothed and stretched onto the framebuffer, the UI over it) by
    /// the next Render(), which then calls `present` (the swap) before drawing its own scene, or by
    /// FinishHeld(). A frame drawn straight into the framebuffer (no scene target) is finished at
    /// once, as without a callback. Null: off.
    void SetPipeline(std::function<void()> present);
    /// Whether a frame drawn by Render() waits to be finished.
    bool Held() const;
    /// Finishes the held frame into the framebuffer (to be read back or presented by the caller);
    /// false when no frame was held.
    bool FinishHeld();
    /// Starts the held frame's finishing where that can run on the rasterizer while the caller
    /// gathers the next frame (its edge smoothing); nothing otherwise.
    void Prepare();

private:
    Renderer();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine

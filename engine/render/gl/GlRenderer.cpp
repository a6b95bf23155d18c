// The OpenGL side of engine/render/Renderer.h. Only this folder calls GL.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/type_ptr.hpp>
#include <spdlog/fmt/fmt.h>

#include "engine/render/BlobShadows.h"
#include "engine/render/CameraMath.h"
#include "engine/render/Mesh.h"
#include "engine/render/RedrawGate.h"
#include "engine/render/Renderer.h"
#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/ShaderSource.h"
#include "engine/render/gl/Shaders.h"
#include "engine/services/Log.h"

namespace engine {

namespace {

GLuint CompileShader(GLenum type, const std::string& source, const char* label) {
    GLuint shader = glCreateShader(type);
    const std::string full = gl::ShaderSourceFor(source);
    const char* src = full.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char logText[2048] = {};
        glGetShaderInfoLog(shader, sizeof logText, nullptr, logText);
        Log::Error(fmt::format("renderer: shader {} does not compile: {}", label, logText));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

/// A linked program with its uniform locations looked up by name once.
struct Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> uniforms;

    bool Build(const std::string& vs, const std::string& fs, const char* label) {
        GLuint v = CompileShader(GL_VERTEX_SHADER, vs, label);
        GLuint f = CompileShader(GL_FRAGMENT_SHADER, fs, label);
        if (!v || !f) {
            glDeleteShader(v);
            glDeleteShader(f);
            return false;
        }
        id = glCreateProgram();
        glAttachShader(id, v);
        glAttachShader(id, f);
        glLinkProgram(id);
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char logText[2048] = {};
            glGetProgramInfoLog(id, sizeof logText, nullptr, logText);
            Log::Error(fmt::format("renderer: program {} does not link: {}", label, logText));
            glDeleteProgram(id);
            id = 0;
            return false;
        }
        return true;
    }
    GLint U(const char* name) {
        auto it = uniforms.find(name);
        if (it == uniforms.end())
            it = uniforms.emplace(name, glGetUniformLocation(id, name)).first;
        return it->second;
    }
    void Release() {
        if (id)
            glDeleteProgram(id);
        id = 0;
    }
};

std::string LitFragment(const char* body) {
    // The loader puts the version line in front.
    return std::string(gl::kLightingGlsl) + gl::kMarkGlsl + body;
}

struct GpuMesh {
    std::weak_ptr<const Mesh> owner;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
};

struct GpuTexture {
    GLuint id = 0;
    std::uint32_t version = 0;
};

// Per-instance layouts, in floats.
constexpr int kMeshInstanceFloats = 25;    // model (16), colour (4), face tint (4), mark (1)
constexpr int kBallInstanceFloats = 8;     // centre + radius (4), colour (4)
constexpr int kBallListVertexFloats = 10;  // corner (2), centre + radius (4), colour (4)
constexpr int kShadowListVertexFloats = 6; // corner (2), ground x, z, radius, strength (4)
// Vertex thrift's stand-in for the built-in sphere (24 x 16, 720 triangles): 12 x 8, 168
// triangles, for spheres under kCoarseSphereRadius scene pixels, where its outline is within half
// a pixel of the round one.
constexpr int kCoarseSphereSegments = 12;
constexpr int kCoarseSphereRings = 8;
constexpr float kCoarseSphereRadius = 14.0f;
// Vertex thrift's balls drawn as points: those under this radius in scene pixels.
constexpr float kPointBallRadius = 3.0f;
// The impostor quad's corners, in the order the instanced strip takes them.
constexpr float kQuadCorners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr int kUiVertexFloats = 8; // position (2), uv (2), colour (4)

// An empty colour texture of `size` to draw into, read back with linear filtering. The smoothing
// passes sample past the border: the edge pixels, not the far side's.
void AllocateTargetTexture(GLuint tex, glm::ivec2 size) {
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void UploadImage(GLuint tex, const Image& image, bool mipmaps, GLint magnify = GL_LINEAR) {
    // Rows go in bottom first, so v = 0 is the bottom of the picture as in every mesh's uvs.
    std::vector<std::uint8_t> flipped(image.rgba.size());
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(flipped.data() + y * row, image.rgba.data() + (image.height - 1 - y) * row, row);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnify);
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, magnify);
    }
}

// Glyphs land on whole pixels at the size they were rasterised at, and solid rectangles sample one
// white texel: the atlas is read texel for texel, where filtering changes nothing and costs a
// software rasterizer a good part of every full-screen panel.
constexpr GLint kAtlasFilter = GL_NEAREST;

void InstanceAttrib(GLuint loc, int components, GLsizei stride, std::size_t offsetBytes) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, components, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetBytes));
    glVertexAttribDivisor(loc, 1);
}

} // namespace

struct Renderer::Impl {
    RendererSettings settings;
    FrameStats stats;
    int samples = 0; // of the scene's own multisampled target (0: none, the scene is smoothed instead)
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    glm::ivec2 msSize{0};
    /// The multisampled target the scene is drawn into, sized `size`; false when there is none.
    bool MsTarget(glm::ivec2 size);
    glm::ivec2 lastSize{0};

    Program meshProgram, impostorProgram, flatImpostorProgram, ballMeshProgram, uiProgram, skyProgram,
        shadowProgram, particleProgram, smoothProgram, edgeSmoothProgram, stretchProgram;
    bool smoothEdges = false;  // no multisampling: the scene goes through the edge smoothing pass
    bool multisampled = false; // this frame's scene is drawn into the multisampled target
    GLuint instanceVbo = 0;
    GLuint cornerVbo = 0, impostorVao = 0, shadowVao = 0, particleVao = 0;
    GLuint skyVbo = 0, skyVao = 0;
    // The scene's own target when it is drawn at less than the framebuffer's resolution.
    float sceneScale = 1.0f;
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    glm::ivec2 sceneSize{0};
    bool SceneTarget(glm::ivec2 size);
    // A held scene's meshes, shadows, balls and sky (colour and depth), copied out before its
    // particles were drawn: the frames after it that change only particles or UI start from it.
    GLuint keptFbo = 0, keptColor = 0, keptDepth = 0;
    glm::ivec2 keptSize{0};
    bool kept = false;                     // keptFbo holds the scene of keptView
    RenderList keptView;                   // its sky, camera, light and environment (its lists stay empty)
    std::size_t keptCounts[3] = {0, 0, 0}; // its balls, shadows and meshes
    bool KeptTarget(glm::ivec2 size);
    /// Whether `list` sees the kept scene, at `scene` pixels.
    bool SeesKept(const RenderList& list, glm::ivec2 scene) const;
    void Keep(const RenderList& list, glm::ivec2 scene);
    // A smaller scene is not multisampled (on a CPU rasterizer that would double its cost): its
    // edges are smoothed at its own size, into this target, and the smoothed picture stretched.
    GLuint smoothFbo = 0, smoothColor = 0;
    glm::ivec2 smoothSize{0};
    bool SmoothTarget(glm::ivec2 size);
    /// The edge smoothing pass from the scene's picture into the framebuffer bound, of `out` pixels.
    void SmoothInto(Program& program, glm::ivec2 scene, glm::ivec2 out);
    GpuMesh ballMesh; // its VAO also carries the ball instance attributes
    // BallMode::ImpostorList: every ball's four corners with its centre, radius and colour.
    GLuint ballListVao = 0, ballListVbo = 0, ballListIbo = 0;
    std::size_t ballListCapacity = 0; // quads the index buffer holds (shadow lists share it)
    /// The quad index buffer bound to the vertex array bound, holding at least `quads` quads.
    void QuadIndices(std::size_t quads);
    // Vertex thrift: blob shadows as a list (corner, blob) over the quad indices, and the built-in
    // sphere's coarse stand-in for small ones.
    bool vertexThrift = false;
    GLuint shadowListVao = 0, shadowListVbo = 0;
    std::vector<float> shadowListData;
    std::shared_ptr<const Mesh> coarseSphere;
    // ... and the balls a few pixels across as points.
    Program ballPointProgram;
    GLuint ballPointVao = 0, ballPointVbo = 0;
    std::vector<BallInstance> ballPoints;
    float pointSizeMax = 0.0f;
    std::vector<float> ballListData;
    // FlatImpostorList: the balls' depths along the view and their order, nearest first.
    std::vector<float> ballDepths;
    std::vector<std::uint32_t> ballOrder, depthBuckets;
    GLuint uiVao = 0, uiVbo = 0;
    GLuint whiteTex = 0;

    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    std::unordered_map<std::uint64_t, std::pair<std::weak_ptr<const Texture>, GpuTexture>> textures;
    std::unordered_map<std::uint64_t, std::pair<std::weak_ptr<Font>, GpuTexture>> fontAtlases;
    std::vector<float> instanceData;
    std::vector<float> uiData;
    std::vector<BlobShadow> blobs;
    int frame = 0;

    bool Init();
    void Release();
    void Draw(GLenum mode, GLsizei count, GLsizei instances, bool indexed);
    GpuMesh BuildMesh(const Mesh& mesh);
    GpuMesh& MeshFor(const MeshRef& mesh);
    GLuint TextureFor(const TextureRef& texture);
    GLuint AtlasFor(const std::shared_ptr<Font>& font);
    void Purge();
    void SetLight(Program& p, const RenderList& list, const glm::mat3& toSpace, float specular);
    /// A vertex buffer of fixed 2D corners.
    GLuint StaticBuffer(const float* data, size_t bytes);
    /// A vertex array whose attribute 0 is the 2D corners of `corners` (instance layouts added after).
    GLuint QuadVao(GLuint corners);
    void DrawSky(const RenderList& list, const glm::mat4& viewProj);
    /// `pixelScale`: the scene's pixels for a unit of view-space height at unit depth (for
    /// the coarse spheres of vertex thrift).
    void DrawMeshes(const RenderList& list, const glm::mat4& view, const glm::mat4& viewProj,
                    float pixelScale);
    void DrawShadows(const RenderList& list, const glm::mat4& viewProj);
    void DrawBalls(const RenderList& list, const glm::mat4& view, const glm::mat4& proj, float pixelScale);
    /// ballOrder: the indices of `balls`, nearest point nearest the eye first.
    void OrderNearestFirst(const std::vector<BallInstance>& balls, const glm::mat4& view);
    void DrawParticles(const RenderList& list, const glm::mat4& view, const glm::mat4& proj);
    void DrawUi(const std::vector<UiCommand>& ui, glm::ivec2 size);
    /// The scene's own picture onto the window: stretched by a blit when it is drawn at a lower
    /// resolution, through the edge smoothing pass first with `smooth` (at the scene's size).
    void PresentScene(glm::ivec2 scene, glm::ivec2 size, bool smooth);
    /// The smoothing at the scene's size into its own target (the first half of PresentScene when
    /// the scene is smaller than the window); false when it does not apply.
    bool SmoothScene(glm::ivec2 scene, glm::ivec2 size, bool smooth);
    /// `picture` (a target texture) drawn over the whole window of `size` pixels, linearly filtered.
    void StretchOnto(GLuint picture, glm::ivec2 size);

    // With a pipeline: the frame whose scene is drawn and whose picture waits to be finished.
    std::function<void()> present;
    struct Held {
        bool active = false;
        bool smoothed = false; // its smoothing pass is submitted already (Prepare)
        bool smooth = false;
        glm::ivec2 scene{0}, size{0};
        std::vector<UiCommand> ui;
    } held;
    void FinishHeld();
};

bool Renderer::Impl::Init() {
    if (!meshProgram.Build(gl::kMeshVs, LitFragment(gl::kMeshFs), "mesh") ||
        !impostorProgram.Build(gl::kImpostorVs, LitFragment(gl::kImpostorFs), "impostor") ||
        !flatImpostorProgram.Build(gl::kImpostorVs, "#define FLAT_DEPTH\n" + LitFragment(gl::kImpostorFs),
                                   "flat impostor") ||
        !ballMeshProgram.Build(gl::kBallMeshVs, LitFragment(gl::kBallMeshFs), "ball mesh") ||
        !uiProgram.Build(gl::kUiVs, gl::kUiFs, "ui") || !skyProgram.Build(gl::kSkyVs, gl::kSkyFs, "sky") ||
        !shadowProgram.Build(gl::kShadowVs, LitFragment(gl::kShadowFs), "shadow") ||
        !particleProgram.Build(gl::kParticleVs, LitFragment(gl::kParticleFs), "particle") ||
        !smoothProgram.Build(gl::kSmoothVs, gl::kSmoothFs, "smooth") ||
        !edgeSmoothProgram.Build(gl::kSmoothVs, gl::kEdgeSmoothFs, "edge smooth") ||
        !stretchProgram.Build(gl::kSmoothVs, gl::kStretchFs, "stretch"))
        return false;

    glGenBuffers(1, &instanceVbo);

    // Impostor: a unit quad as a triangle strip, plus the per-ball attributes. Shadows and
    // particles draw the same quad with instance layouts of their own.
    cornerVbo = StaticBuffer(&kQuadCorners[0][0], sizeof kQuadCorners);
    impostorVao = QuadVao(cornerVbo);
    shadowVao = QuadVao(cornerVbo);
    particleVao = QuadVao(cornerVbo);

    // The sky: a quad whose bottom edge the frame sets.
    const float sky[] = {0, 0, 1, 0, 0, 1, 1, 1};
    skyVbo = StaticBuffer(sky, sizeof sky);
    skyVao = QuadVao(skyVbo);

    ballMesh = BuildMesh(*Mesh::MakeSphere(settings.ballMeshSegments, settings.ballMeshRings));

    glGenVertexArrays(1, &ballListVao);
    glBindVertexArray(ballListVao);
    glGenBuffers(1, &ballListVbo);
    glGenBuffers(1, &ballListIbo);
    glBindBuffer(GL_ARRAY_BUFFER, ballListVbo);
    constexpr GLsizei listStride = kBallListVertexFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, listStride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, listStride,
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, listStride,
                          reinterpret_cast<const void*>(6 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ballListIbo);
    glBindVertexArray(0);

    glGenVertexArrays(1, &shadowListVao);
    glBindVertexArray(shadowListVao);
    glGenBuffers(1, &shadowListVbo);
    glBindBuffer(GL_ARRAY_BUFFER, shadowListVbo);
    constexpr GLsizei shadowStride = kShadowListVertexFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, shadowStride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, shadowStride,
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ballListIbo);
    glBindVertexArray(0);
    coarseSphere = Mesh::MakeSphere(kCoarseSphereSegments, kCoarseSphereRings);
#ifndef __EMSCRIPTEN__
    // Without it (or without points large enough) every ball is a quad.
    const bool pointsBuilt = ballPointProgram.Build(
        gl::kBallPointVs, "#define FLAT_DEPTH\n#define POINT_SPRITE\n" + LitFragment(gl::kImpostorFs),
        "ball point");
#endif
    glGenVertexArrays(1, &ballPointVao);
    glBindVertexArray(ballPointVao);
    glGenBuffers(1, &ballPointVbo);
    glBindBuffer(GL_ARRAY_BUFFER, ballPointVbo);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(BallInstance), nullptr);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(BallInstance),
                          reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(0);
#ifndef __EMSCRIPTEN__
    {
        GLfloat range[2] = {0.0f, 0.0f};
        glGetFloatv(GL_POINT_SIZE_RANGE, range);
        pointSizeMax = pointsBuilt ? range[1] : 0.0f;
    }
#else
    // WebGL has no switch for the point sprites' origin: the browser draws every ball as a quad.
    pointSizeMax = 0.0f;
#endif

    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiVbo);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    constexpr GLsizei uiStride = kUiVertexFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, uiStride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, uiStride,
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, uiStride,
                          reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(0);

    glGenTextures(1, &whiteTex);
    UploadImage(whiteTex, Image(1, 1, {255, 255, 255, 255}), false);

    glUseProgram(meshProgram.id);
    glUniform1i(meshProgram.U("uBaseMap"), 0);
    glUniform1i(meshProgram.U("uFaceMap"), 1);
    glUseProgram(uiProgram.id);
    glUniform1i(uiProgram.U("uTex"), 0);
    glUseProgram(0);
    return glGetError() == GL_NO_ERROR;
}

void Renderer::Impl::Release() {
    auto freeMesh = [](GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    };
    for (auto& [id, m] : meshes)
        freeMesh(m);
    freeMesh(ballMesh);
    glDeleteVertexArrays(1, &ballListVao);
    glDeleteBuffers(1, &ballListVbo);
    glDeleteBuffers(1, &ballListIbo);
    glDeleteVertexArrays(1, &shadowListVao);
    glDeleteVertexArrays(1, &ballPointVao);
    glDeleteBuffers(1, &ballPointVbo);
    ballPointProgram.Release();
    glDeleteBuffers(1, &shadowListVbo);
    for (auto& [id, t] : textures)
        glDeleteTextures(1, &t.second.id);
    for (auto& [id, t] : fontAtlases)
        glDeleteTextures(1, &t.second.id);
    glDeleteTextures(1, &whiteTex);
    glDeleteBuffers(1, &instanceVbo);
    glDeleteBuffers(1, &cornerVbo);
    glDeleteBuffers(1, &uiVbo);
    glDeleteFramebuffers(1, &sceneFbo);
    glDeleteFramebuffers(1, &smoothFbo);
    glDeleteTextures(1, &smoothColor);
    glDeleteFramebuffers(1, &msFbo);
    glDeleteRenderbuffers(1, &msColor);
    glDeleteRenderbuffers(1, &msDepth);
    glDeleteTextures(1, &sceneColor);
    glDeleteRenderbuffers(1, &sceneDepth);
    glDeleteFramebuffers(1, &keptFbo);
    glDeleteRenderbuffers(1, &keptColor);
    glDeleteRenderbuffers(1, &keptDepth);
    glDeleteBuffers(1, &skyVbo);
    glDeleteVertexArrays(1, &impostorVao);
    glDeleteVertexArrays(1, &shadowVao);
    glDeleteVertexArrays(1, &particleVao);
    glDeleteVertexArrays(1, &skyVao);
    glDeleteVertexArrays(1, &uiVao);
    skyProgram.Release();
    shadowProgram.Release();
    particleProgram.Release();
    smoothProgram.Release();
    edgeSmoothProgram.Release();
    stretchProgram.Release();
    meshProgram.Release();
    impostorProgram.Release();
    flatImpostorProgram.Release();
    ballMeshProgram.Release();
    uiProgram.Release();
}

void Renderer::Impl::Draw(GLenum mode, GLsizei count, GLsizei instances, bool indexed) {
    if (indexed && instances > 1)
        glDrawElementsInstanced(mode, count, GL_UNSIGNED_INT, nullptr, instances);
    else if (indexed)
        glDrawElements(mode, count, GL_UNSIGNED_INT, nullptr);
    else if (instances > 1)
        glDrawArraysInstanced(mode, 0, count, instances);
    else
        glDrawArrays(mode, 0, count);
    ++stats.drawCalls;
}

GpuMesh Renderer::Impl::BuildMesh(const Mesh& mesh) {
    GpuMesh g;
    std::vector<float> vertices;
    vertices.reserve(mesh.positions.size() * 8);
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const auto& p = mesh.positions[i];
        const auto& n = mesh.normals[i];
        const auto& t = mesh.uvs[i];
        vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
    }
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    constexpr GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    g.indexCount = static_cast<GLsizei>(mesh.indices.size());
    glBindVertexArray(0);
    return g;
}

GpuMesh& Renderer::Impl::MeshFor(const MeshRef& mesh) {
    auto it = meshes.find(mesh->Id());
    if (it == meshes.end()) {
        GpuMesh g = BuildMesh(*mesh);
        g.owner = mesh;
        it = meshes.emplace(mesh->Id(), g).first;
    }
    return it->second;
}

GLuint Renderer::Impl::TextureFor(const TextureRef& texture) {
    if (!texture || texture->Width() <= 0 || texture->Height() <= 0)
        return whiteTex;
    auto it = textures.find(texture->Id());
    if (it != textures.end() && it->second.second.version == texture->Version())
        return it->second.second.id;
    // The texture's pixels are decoded for the upload if they are not in memory, and released
    // after it when nothing else reads them.
    texture->UsePixelsOnce([&](const Image& image) {
        if (image.Empty())
            return;
        if (it == textures.end()) {
            GpuTexture g;
            glGenTextures(1, &g.id);
            it = textures.emplace(texture->Id(), std::make_pair(std::weak_ptr<const Texture>(texture), g))
                     .first;
        }
        UploadImage(it->second.second.id, image, true);
    });
    if (it == textures.end())
        return whiteTex;
    // A picture that no longer decodes keeps what was uploaded before, and is not tried again.
    it->second.second.version = texture->Version();
    return it->second.second.id;
}

GLuint Renderer::Impl::AtlasFor(const std::shared_ptr<Font>& font) {
    auto it = fontAtlases.find(font->Id());
    if (it == fontAtlases.end()) {
        GpuTexture g;
        glGenTextures(1, &g.id);
        UploadImage(g.id, font->Atlas(), false, kAtlasFilter);
        g.version = font->Version();
        it = fontAtlases.emplace(font->Id(), std::make_pair(std::weak_ptr<Font>(font), g)).first;
    } else if (it->second.second.version != font->Version()) {
        UploadImage(it->second.second.id, font->Atlas(), false, kAtlasFilter);
        it->second.second.version = font->Version();
    }
    return it->second.second.id;
}

void Renderer::Impl::Purge() {
    // GPU copies of resources nobody holds any more go away (checked every 64 frames: cheap enough).
    if (++frame % 64 != 0)
        return;
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.first.expired()) {
            glDeleteTextures(1, &it->second.second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = fontAtlases.begin(); it != fontAtlases.end();) {
        if (it->second.first.expired()) {
            glDeleteTextures(1, &it->second.second.id);
            it = fontAtlases.erase(it);
        } else {
            ++it;
        }
    }
}

GLuint Renderer::Impl::StaticBuffer(const float* data, size_t bytes) {
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    return vbo;
}

GLuint Renderer::Impl::QuadVao(GLuint corners) {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, corners);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    return vao;
}

void Renderer::Impl::SetLight(Program& p, const RenderList& list, const glm::mat3& toSpace, float specular) {
    const DirectionalLight& light = list.light;
    const Environment& env = list.environment;
    glm::vec3 dir = toSpace * light.direction;
    dir = glm::length(dir) > 1e-6f ? glm::normalize(dir) : glm::vec3(0, -1, 0);
    glUniform3fv(p.U("uLightDir"), 1, glm::value_ptr(dir));
    const glm::vec3 color = light.color * light.intensity;
    glUniform3fv(p.U("uLightColor"), 1, glm::value_ptr(color));
    glUniform3fv(p.U("uAmbient"), 1, glm::value_ptr(light.ambient));
    glUniform3fv(p.U("uGroundAmbient"), 1, glm::value_ptr(env.groundAmbient));
    const glm::vec3 up = toSpace * glm::vec3(0, 1, 0);
    glUniform3fv(p.U("uUp"), 1, glm::value_ptr(up));
    glUniform1f(p.U("uSpecular"), specular);
    glUniform3fv(p.U("uFogColor"), 1, glm::value_ptr(env.horizon));
    const float span = std::max(env.fogEnd - env.fogStart, 1e-3f);
    glUniform2f(p.U("uFog"), env.fogStart, 1.0f / span);
    glUniform3fv(p.U("uEye"), 1, glm::value_ptr(list.camera.position));
    glUniform1f(p.U("uGroundY"), env.groundHeight);
}

namespace {
/// The lowest screen row (NDC y) where sky can show: a little under the horizon when the camera
/// does not roll (the horizon is then a level line across the screen), the bottom edge otherwise.
float SkyBottom(const CameraView& camera, const glm::mat4& viewProj) {
    const glm::vec3 forward = camera.rotation * glm::vec3(0, 0, 1);
    const glm::vec3 right = camera.rotation * glm::vec3(1, 0, 0);
    const glm::vec2 level(forward.x, forward.z);
    if (std::abs(right.y) > 1e-3f || glm::length(level) < 1e-3f)
        return -1.0f;
    const glm::vec4 h = viewProj * glm::vec4(level.x, 0.0f, level.y, 0.0f); // a point at infinity
    if (h.w <= 1e-6f)
        return -1.0f;
    return std::clamp(h.y / h.w - 0.02f, -1.0f, 1.0f);
}
} // namespace

void Renderer::Impl::DrawSky(const RenderList& list, const glm::mat4& viewProj) {
    glUseProgram(skyProgram.id);
    const glm::mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(skyProgram.U("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(skyProgram.U("uEye"), 1, glm::value_ptr(list.camera.position));
    const glm::vec3 zenith(list.skyColor);
    glUniform3fv(skyProgram.U("uZenith"), 1, glm::value_ptr(zenith));
    glUniform3fv(skyProgram.U("uHorizon"), 1, glm::value_ptr(list.environment.horizon));
    glm::vec3 sun = -list.light.direction;
    sun = glm::length(sun) > 1e-6f ? glm::normalize(sun) : glm::vec3(0, 1, 0);
    glUniform3fv(skyProgram.U("uSunDir"), 1, glm::value_ptr(sun));
    glUniform1f(skyProgram.U("uBottom"), SkyBottom(list.camera, viewProj));
    // At the far plane, where the depth buffer is still clear.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(skyVao);
    Draw(GL_TRIANGLE_STRIP, 4, 1, false);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

namespace {
/// Whether a built-in sphere drawn with `model` is under kCoarseSphereRadius pixels in radius.
bool IsSmallSphere(const glm::mat4& model, const glm::mat4& view, float pixelScale) {
    const float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                  glm::length(glm::vec3(model[2]))});
    const float radius = 0.5f * scale; // the built-in sphere is of unit diameter
    // Its nearest point's depth (view space looks down +z): a sphere reaching the eye is never small.
    const float depth = (view * model[3]).z - radius;
    return depth > 0.0f && radius * pixelScale < kCoarseSphereRadius * depth;
}
} // namespace

void Renderer::Impl::DrawMeshes(const RenderList& list, const glm::mat4& view, const glm::mat4& viewProj,
                                float pixelScale) {
    struct Item {
        std::uint64_t mesh, base, face;
        std::size_t index;
    };
    std::vector<Item> items;
    items.reserve(list.meshes.size());
    const Mesh* sphere = vertexThrift ? Mesh::BuiltIn(MeshKind::Sphere).get() : nullptr;
    for (std::size_t i = 0; i < list.meshes.size(); ++i) {
        const auto& m = list.meshes[i];
        if (!m.mesh || !m.mesh->Valid())
            continue;
        const std::uint64_t base = m.material.baseMap ? m.material.baseMap->Id() : 0;
        // A face slot without a texture draws like no face slot: the plain colour.
        const std::uint64_t face = (m.face && m.face->baseMap) ? m.face->baseMap->Id() : 0;
        std::uint64_t mesh = m.mesh->Id();
        if (m.mesh.get() == sphere && IsSmallSphere(m.model, view, pixelScale))
            mesh = coarseSphere->Id();
        items.push_back({mesh, base, face, i});
    }
    if (items.empty())
        return;
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return std::tie(a.mesh, a.base, a.face, a.index) < std::tie(b.mesh, b.base, b.face, b.index);
    });

    // All instances of the frame in one buffer, group by group.
    const std::size_t meshFloats = items.size() * kMeshInstanceFloats;
    instanceData.resize(meshFloats);
    float* out = instanceData.data();
    for (const auto& item : items) {
        const auto& m = list.meshes[item.index];
        std::memcpy(out, glm::value_ptr(m.model), 16 * sizeof(float));
        std::memcpy(out + 16, glm::value_ptr(m.material.color), 4 * sizeof(float));
        const glm::vec4 faceTint = m.face ? m.face->color : glm::vec4(1.0f);
        std::memcpy(out + 20, glm::value_ptr(faceTint), 4 * sizeof(float));
        out[24] = static_cast<float>(m.mark);
        out += kMeshInstanceFloats;
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(meshFloats * sizeof(float)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(meshFloats * sizeof(float)),
                    instanceData.data());

    glUseProgram(meshProgram.id);
    glUniformMatrix4fv(meshProgram.U("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    SetLight(meshProgram, list, glm::mat3(1.0f), 0.0f);
    glUniform1f(meshProgram.U("uGroundPattern"), list.environment.groundPattern);
    glUniform4f(meshProgram.U("uPath"), list.environment.pathX, list.environment.pathHalfWidth, 0.0f, 0.0f);
    glUniform3fv(meshProgram.U("uPathColor"), 1, glm::value_ptr(list.environment.pathColor));

    // The groups (one draw each), nearest first: what is near hides what lies behind it before
    // that is shaded (the ground under the gun, the hills under the ground).
    struct Group {
        std::size_t start, end;
        float nearest;
    };
    std::vector<Group> groups;
    for (std::size_t start = 0; start < items.size();) {
        std::size_t end = start + 1;
        while (end < items.size() && items[end].mesh == items[start].mesh &&
               items[end].base == items[start].base && items[end].face == items[start].face)
            ++end;
        float nearest = 1e30f;
        for (std::size_t i = start; i < end; ++i)
            nearest = std::min(
                nearest, glm::length(glm::vec3(list.meshes[items[i].index].model[3]) - list.camera.position));
        groups.push_back({start, end, nearest});
        start = end;
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return a.nearest < b.nearest; });
    for (const Group& group : groups) {
        const std::size_t start = group.start, end = group.end;
        const auto& first = list.meshes[items[start].index];
        GpuMesh& gpu = MeshFor(items[start].mesh == coarseSphere->Id() ? coarseSphere : first.mesh);
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        constexpr GLsizei stride = kMeshInstanceFloats * sizeof(float);
        const std::size_t offset = start * stride;
        for (GLuint c = 0; c < 4; ++c)
            InstanceAttrib(3 + c, 4, stride, offset + c * 4 * sizeof(float));
        InstanceAttrib(7, 4, stride, offset + 16 * sizeof(float));
        InstanceAttrib(8, 4, stride, offset + 20 * sizeof(float));
        InstanceAttrib(9, 1, stride, offset + 24 * sizeof(float));

        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, TextureFor(first.material.baseMap));
        glUniform1i(meshProgram.U("uHasBaseMap"), first.material.baseMap ? 1 : 0);
        const bool hasFace = first.face && first.face->baseMap;
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, hasFace ? TextureFor(first.face->baseMap) : whiteTex);
        glUniform1i(meshProgram.U("uHasFace"), hasFace ? 1 : 0);
        glActiveTexture(GL_TEXTURE0);

        if (first.mesh->cullBackFaces)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        glUniform1i(meshProgram.U("uTwoSided"), first.mesh->cullBackFaces ? 0 : 1);
        Draw(GL_TRIANGLES, gpu.indexCount, static_cast<GLsizei>(end - start), true);
    }
    glEnable(GL_CULL_FACE);
    stats.meshInstances = static_cast<int>(items.size());
}

void Renderer::Impl::OrderNearestFirst(const std::vector<BallInstance>& balls, const glm::mat4& view) {
    // A counting sort on the depth of each ball's nearest point, in buckets: the order within a
    // bucket is the list's. Fine enough that balls a bucket apart do not overlap on the screen in
    // the wrong order but for the largest: a bucket is at most 1/1024 of the balls' depth range.
    const std::size_t n = balls.size();
    ballDepths.resize(n);
    float nearest = 1e30f, farthest = -1e30f;
    const glm::vec4 row(view[0][2], view[1][2], view[2][2], view[3][2]);
    for (std::size_t i = 0; i < n; ++i) {
        const BallInstance& b = balls[i];
        const float z = row.x * b.center.x + row.y * b.center.y + row.z * b.center.z + row.w - b.radius;
        ballDepths[i] = z;
        nearest = std::min(nearest, z);
        farthest = std::max(farthest, z);
    }
    constexpr std::size_t kBuckets = 1024;
    const float scale = farthest > nearest ? (kBuckets - 1) / (farthest - nearest) : 0.0f;
    depthBuckets.assign(kBuckets + 1, 0);
    for (float& z : ballDepths) {
        // Non-finite depths (a broken ball) go last.
        const float f = (z - nearest) * scale;
        z = f >= 0.0f && f < kBuckets ? f : kBuckets - 1;
        ++depthBuckets[static_cast<std::size_t>(z) + 1];
    }
    for (std::size_t k = 1; k <= kBuckets; ++k)
        depthBuckets[k] += depthBuckets[k - 1];
    ballOrder.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        ballOrder[depthBuckets[static_cast<std::size_t>(ballDepths[i])]++] = static_cast<std::uint32_t>(i);
}

void Renderer::Impl::QuadIndices(std::size_t quads) {
    // Bound again even when it holds enough: the vertex array bound keeps it as its own.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ballListIbo);
    if (ballListCapacity >= quads)
        return;
    ballListCapacity = std::max(quads, ballListCapacity * 2);
    std::vector<std::uint32_t> indices;
    indices.reserve(ballListCapacity * 6);
    for (std::uint32_t i = 0; i < ballListCapacity; ++i)
        indices.insert(indices.end(), {4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 2, 4 * i + 1, 4 * i + 3});
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
}

void Renderer::Impl::DrawBalls(const RenderList& list, const glm::mat4& view, const glm::mat4& proj,
                               float pixelScale) {
    const std::size_t n = list.balls.size();
    stats.balls = static_cast<int>(n);
    if (n == 0)
        return;
    static_assert(sizeof(BallInstance) == kBallInstanceFloats * sizeof(float), "balls upload as they are");
    constexpr GLsizei stride = sizeof(BallInstance);
    const bool flat = settings.ballMode == BallMode::FlatImpostorList;
    const bool list4 = flat || settings.ballMode == BallMode::ImpostorList;
    if (flat)
        OrderNearestFirst(list.balls, view);
    // Vertex thrift: balls under kPointBallRadius pixels go as points, the rest as quads.
    std::size_t quads = n;
    // Not multisampled: there the shader's alpha becomes the samples covered, a quad's business.
    const bool points = flat && vertexThrift && !multisampled && pointSizeMax >= 2.0f * kPointBallRadius;
    if (points) {
        const glm::vec4 row(view[0][2], view[1][2], view[2][2], view[3][2]);
        ballPoints.clear();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const BallInstance& b = list.balls[ballOrder[i]];
            const float z = row.x * b.center.x + row.y * b.center.y + row.z * b.center.z + row.w - b.radius;
            if (z > 0.0f && b.radius * pixelScale < kPointBallRadius * z)
                ballPoints.push_back(b);
            else
                ballOrder[kept++] = ballOrder[i];
        }
        quads = kept;
    }
    if (list4) {
        // Four corners a ball, each with the ball's data; two triangles a ball by index, as the
        // strip of the instanced quad makes them.
        ballListData.resize(quads * 4 * kBallListVertexFloats);
        float* out = ballListData.data();
        for (std::size_t i = 0; i < quads; ++i) {
            const BallInstance& b = list.balls[flat ? ballOrder[i] : i];
            for (const auto& corner : kQuadCorners) {
                out[0] = corner[0];
                out[1] = corner[1];
                std::memcpy(out + 2, &b, sizeof b);
                out += kBallListVertexFloats;
            }
        }
        glBindVertexArray(ballListVao);
        QuadIndices(quads);
        glBindBuffer(GL_ARRAY_BUFFER, ballListVbo);
        const auto bytes = static_cast<GLsizeiptr>(ballListData.size() * sizeof(float));
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, ballListData.data());
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const auto bytes = static_cast<GLsizeiptr>(n * sizeof(BallInstance));
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, list.balls.data());
    }

    if (settings.ballMode != BallMode::InstancedMesh) {
        Program& program = flat ? flatImpostorProgram : impostorProgram;
        glUseProgram(program.id);
        glUniformMatrix4fv(program.U("uView"), 1, GL_FALSE, glm::value_ptr(view));
        glUniformMatrix4fv(program.U("uProj"), 1, GL_FALSE, glm::value_ptr(proj));
        glUniform1i(program.U("uFlatDepth"), flat ? 1 : 0);
        SetLight(program, list, glm::mat3(view), list.environment.ballSpecular);
        if (!list4) {
            glBindVertexArray(impostorVao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            InstanceAttrib(1, 4, stride, 0);
            InstanceAttrib(2, 4, stride, 4 * sizeof(float));
        }
        // The quads face the eye; culling would only cost time. Multisampled, the shader's alpha
        // (the pixel's share inside the silhouette) says how many samples the ball covers.
        glDisable(GL_CULL_FACE);
        if (multisampled)
            glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        if (list4 && quads > 0)
            Draw(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), 1, true);
        else if (!list4)
            Draw(GL_TRIANGLE_STRIP, 4, static_cast<GLsizei>(n), false);
        if (points && !ballPoints.empty()) {
            // After the quads: the nearer, larger balls hide the points behind them.
            glUseProgram(ballPointProgram.id);
            glUniformMatrix4fv(ballPointProgram.U("uView"), 1, GL_FALSE, glm::value_ptr(view));
            glUniformMatrix4fv(ballPointProgram.U("uProj"), 1, GL_FALSE, glm::value_ptr(proj));
            glUniform1f(ballPointProgram.U("uPixelScale"), pixelScale);
            SetLight(ballPointProgram, list, glm::mat3(view), list.environment.ballSpecular);
            glBindVertexArray(ballPointVao);
            glBindBuffer(GL_ARRAY_BUFFER, ballPointVbo);
            const auto bytes = static_cast<GLsizeiptr>(ballPoints.size() * sizeof(BallInstance));
            glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, ballPoints.data());
#ifndef __EMSCRIPTEN__ // never reached there: pointSizeMax is 0
            glEnable(GL_PROGRAM_POINT_SIZE);
            glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
            Draw(GL_POINTS, static_cast<GLsizei>(ballPoints.size()), 1, false);
            glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_UPPER_LEFT);
            glDisable(GL_PROGRAM_POINT_SIZE);
#endif
        }
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glEnable(GL_CULL_FACE);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glUseProgram(ballMeshProgram.id);
        const glm::mat4 viewProj = proj * view;
        glUniformMatrix4fv(ballMeshProgram.U("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        SetLight(ballMeshProgram, list, glm::mat3(1.0f), list.environment.ballSpecular);
        glBindVertexArray(ballMesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        InstanceAttrib(3, 4, stride, 0);
        InstanceAttrib(4, 4, stride, 4 * sizeof(float));
        Draw(GL_TRIANGLES, ballMesh.indexCount, static_cast<GLsizei>(n), true);
    }
}

void Renderer::Impl::DrawShadows(const RenderList& list, const glm::mat4& viewProj) {
    blobs.assign(list.shadows.begin(), list.shadows.end());
    if (list.environment.ballShadows)
        GatherBallShadows(list.balls, list.environment, list.light.direction, blobs);
    stats.shadows = static_cast<int>(blobs.size());
    if (blobs.empty())
        return;
    static_assert(sizeof(BlobShadow) == 4 * sizeof(float), "blobs upload as they are");
    if (vertexThrift) {
        // Four corners a blob, each with the blob: the instanced quad's vertices, without the
        // vertex stage's cost for each instance.
        shadowListData.resize(blobs.size() * 4 * kShadowListVertexFloats);
        float* out = shadowListData.data();
        for (const BlobShadow& b : blobs) {
            for (const auto& corner : kQuadCorners) {
                out[0] = corner[0];
                out[1] = corner[1];
                std::memcpy(out + 2, &b, sizeof b);
                out += kShadowListVertexFloats;
            }
        }
        glBindVertexArray(shadowListVao);
        QuadIndices(blobs.size());
        glBindBuffer(GL_ARRAY_BUFFER, shadowListVbo);
        const auto bytes = static_cast<GLsizeiptr>(shadowListData.size() * sizeof(float));
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, shadowListData.data());
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const auto bytes = static_cast<GLsizeiptr>(blobs.size() * sizeof(BlobShadow));
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, blobs.data());
        glBindVertexArray(shadowVao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        InstanceAttrib(1, 4, sizeof(BlobShadow), 0);
    }
    glUseProgram(shadowProgram.id);
    glUniformMatrix4fv(shadowProgram.U("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    SetLight(shadowProgram, list, glm::mat3(1.0f), 0.0f);
    // On the ground, over it in depth, darkening what is there; they write no depth.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2.0f, -8.0f);
    if (vertexThrift)
        Draw(GL_TRIANGLES, static_cast<GLsizei>(blobs.size() * 6), 1, true);
    else
        Draw(GL_TRIANGLE_STRIP, 4, static_cast<GLsizei>(blobs.size()), false);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

void Renderer::Impl::DrawParticles(const RenderList& list, const glm::mat4& view, const glm::mat4& proj) {
    const std::size_t n = list.particles.size();
    stats.particles = static_cast<int>(n);
    if (n == 0)
        return;
    static_assert(sizeof(ParticleInstance) == 12 * sizeof(float), "particles upload as they are");
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const auto bytes = static_cast<GLsizeiptr>(n * sizeof(ParticleInstance));
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, list.particles.data());
    glUseProgram(particleProgram.id);
    glUniformMatrix4fv(particleProgram.U("uView"), 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(particleProgram.U("uProj"), 1, GL_FALSE, glm::value_ptr(proj));
    SetLight(particleProgram, list, glm::mat3(view), 0.0f);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    constexpr GLsizei stride = sizeof(ParticleInstance);
    InstanceAttrib(1, 4, stride, 0);
    InstanceAttrib(2, 4, stride, 4 * sizeof(float));
    InstanceAttrib(3, 4, stride, 8 * sizeof(float));
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    Draw(GL_TRIANGLE_STRIP, 4, static_cast<GLsizei>(n), false);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

void Renderer::Impl::DrawUi(const std::vector<UiCommand>& ui, glm::ivec2 size) {
    stats.uiQuads = 0;
    if (ui.empty())
        return;
    const auto defaultFont = Font::Default();

    struct Batch {
        GLuint texture;
        std::size_t first, count; // in vertices
    };
    std::vector<Batch> batches;
    auto quad = [&](GLuint tex, glm::vec2 p0, glm::vec2 p1, glm::vec4 uv, glm::vec4 c) {
        if (batches.empty() || batches.back().texture != tex)
            batches.push_back({tex, uiData.size() / kUiVertexFloats, 0});
        const float v[6][4] = {{p0.x, p0.y, uv.x, uv.y}, {p1.x, p0.y, uv.z, uv.y}, {p1.x, p1.y, uv.z, uv.w},
                               {p0.x, p0.y, uv.x, uv.y}, {p1.x, p1.y, uv.z, uv.w}, {p0.x, p1.y, uv.x, uv.w}};
        for (const auto& vert : v)
            uiData.insert(uiData.end(), {vert[0], vert[1], vert[2], vert[3], c.x, c.y, c.z, c.w});
        batches.back().count += 6;
        ++stats.uiQuads;
    };

    // Rasterise every glyph of the frame first, so the atlases are final before any uv is taken
    // and each grown atlas uploads once. A pass that clears an atlas (full) is run again.
    auto fontOf = [&](const UiText& t) { return t.font ? t.font : defaultFont; };
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool cleared = false;
        for (const auto& cmd : ui) {
            const auto* text = std::get_if<UiText>(&cmd);
            const auto font = text ? fontOf(*text) : nullptr;
            if (!font)
                continue;
            const auto generation = font->AtlasGeneration();
            for (std::size_t pos = 0; pos < text->text.size();)
                font->GetGlyph(DecodeUtf8(text->text, pos), text->pixelSize);
            cleared |= font->AtlasGeneration() != generation;
        }
        if (!cleared)
            break;
    }

    uiData.clear();
    for (const auto& cmd : ui) {
        if (const auto* rect = std::get_if<UiRect>(&cmd)) {
            const glm::vec2 p0 = rect->min, p1 = rect->min + rect->size;
            if (rect->texture) {
                quad(TextureFor(rect->texture), p0, p1, rect->uv, rect->color);
            } else if (defaultFont) {
                // Solid rectangles sample the atlas's white corner so they batch with text.
                const glm::vec2 w = defaultFont->WhiteUv();
                quad(AtlasFor(defaultFont), p0, p1, {w.x, 1 - w.y, w.x, 1 - w.y}, rect->color);
            } else {
                quad(whiteTex, p0, p1, {0, 0, 1, 1}, rect->color);
            }
        } else if (const auto* text = std::get_if<UiText>(&cmd)) {
            const auto font = fontOf(*text);
            if (!font)
                continue;
            const GLuint atlas = AtlasFor(font);
            glm::vec2 pen = glm::round(text->position);
            char32_t prev = 0;
            for (std::size_t pos = 0; pos < text->text.size();) {
                const char32_t cp = DecodeUtf8(text->text, pos);
                if (cp == '\n') {
                    pen = {std::round(text->position.x),
                           pen.y - std::round(font->LineHeight(text->pixelSize))};
                    prev = 0;
                    continue;
                }
                if (prev)
                    pen.x += font->Kerning(prev, cp, text->pixelSize);
                const Font::Glyph g = font->GetGlyph(cp, text->pixelSize);
                if (g.boxMax.x > g.boxMin.x) {
                    const glm::vec2 origin{std::round(pen.x), pen.y};
                    // Atlas rows are stored top first; GL's v runs bottom up.
                    quad(atlas, origin + g.boxMin, origin + g.boxMax,
                         {g.uv.x, 1 - g.uv.w, g.uv.z, 1 - g.uv.y}, text->color);
                }
                pen.x += g.advance;
                prev = cp;
            }
        }
    }

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram.id);
    glUniform2f(uiProgram.U("uScreen"), static_cast<float>(size.x), static_cast<float>(size.y));
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiData.size() * sizeof(float)), uiData.data(),
                 GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const auto& b : batches) {
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
        ++stats.drawCalls;
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

// A colour texture and a depth buffer of `size`, made again when the size changes.
bool Renderer::Impl::SceneTarget(glm::ivec2 size) {
    if (sceneFbo != 0 && size == sceneSize)
        return true;
    if (sceneFbo == 0) {
        glGenFramebuffers(1, &sceneFbo);
        glGenTextures(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
    }
    sceneSize = size;
    AllocateTargetTexture(sceneColor, size);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Log::Warning("renderer: no target for the scene's own picture; drawing it at full size, unsmoothed");
        sceneScale = 1.0f;
        smoothEdges = false;
    }
    return complete;
}

bool Renderer::Impl::KeptTarget(glm::ivec2 size) {
    if (keptFbo != 0 && size == keptSize)
        return true;
    if (keptFbo == 0) {
        glGenFramebuffers(1, &keptFbo);
        glGenRenderbuffers(1, &keptColor);
        glGenRenderbuffers(1, &keptDepth);
    }
    keptSize = size;
    // The scene target's own formats, so that copies both ways are plain blits.
    glBindRenderbuffer(GL_RENDERBUFFER, keptColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, keptDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, keptFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, keptColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, keptDepth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete)
        keptSize = glm::ivec2(0);
    return complete;
}

bool Renderer::Impl::SeesKept(const RenderList& list, glm::ivec2 scene) const {
    return kept && scene == keptSize && keptCounts[0] == list.balls.size() &&
           keptCounts[1] == list.shadows.size() && keptCounts[2] == list.meshes.size() &&
           SameView(list, keptView);
}

void Renderer::Impl::Keep(const RenderList& list, glm::ivec2 scene) {
    kept = KeptTarget(scene);
    if (!kept)
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, keptFbo);
    glBlitFramebuffer(0, 0, scene.x, scene.y, 0, 0, scene.x, scene.y,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    keptView.skyColor = list.skyColor;
    keptView.camera = list.camera;
    keptView.light = list.light;
    keptView.environment = list.environment;
    keptCounts[0] = list.balls.size();
    keptCounts[1] = list.shadows.size();
    keptCounts[2] = list.meshes.size();
}

bool Renderer::Impl::SmoothTarget(glm::ivec2 size) {
    if (smoothFbo != 0 && size == smoothSize)
        return true;
    if (smoothFbo == 0) {
        glGenFramebuffers(1, &smoothFbo);
        glGenTextures(1, &smoothColor);
    }
    smoothSize = size;
    AllocateTargetTexture(smoothColor, size);
    glBindFramebuffer(GL_FRAMEBUFFER, smoothFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, smoothColor, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete)
        smoothSize = glm::ivec2(0);
    return complete;
}

void Renderer::Impl::SmoothInto(Program& program, glm::ivec2 scene, glm::ivec2 out) {
    glViewport(0, 0, out.x, out.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(program.id);
    glUniform1i(program.U("uScene"), 0);
    glUniform2f(program.U("uTexel"), 1.0f / static_cast<float>(scene.x), 1.0f / static_cast<float>(scene.y));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glBindVertexArray(uiVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

bool Renderer::Impl::SmoothScene(glm::ivec2 scene, glm::ivec2 size, bool smooth) {
    if (!smooth || scene == size || !SmoothTarget(scene))
        return false;
    // Smoothed at the scene's size, a quarter of the pixels of the window's for a half scale.
    glBindFramebuffer(GL_FRAMEBUFFER, smoothFbo);
    SmoothInto(edgeSmoothProgram, scene, scene);
    return true;
}

void Renderer::Impl::StretchOnto(GLuint picture, glm::ivec2 size) {
    // A draw, not a framebuffer blit: the same linear filter, and on a CPU rasterizer a blit
    // stretching the scene over the window costs several times as much.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(stretchProgram.id);
    glUniform1i(stretchProgram.U("uScene"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, picture);
    glBindVertexArray(uiVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

void Renderer::Impl::PresentScene(glm::ivec2 scene, glm::ivec2 size, bool smooth) {
    if (SmoothScene(scene, size, smooth)) {
        StretchOnto(smoothColor, size);
        return;
    }
    if (smooth) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        SmoothInto(smoothProgram, scene, size);
        return;
    }
    StretchOnto(sceneColor, size);
}

bool Renderer::Impl::MsTarget(glm::ivec2 size) {
    if (msFbo != 0 && size == msSize)
        return true;
    if (msFbo == 0) {
        glGenFramebuffers(1, &msFbo);
        glGenRenderbuffers(1, &msColor);
        glGenRenderbuffers(1, &msDepth);
    }
    msSize = size;
    glBindRenderbuffer(GL_RENDERBUFFER, msColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        msSize = glm::ivec2(0);
        if (samples > 0 && msFbo != 0 && size != glm::ivec2(64)) {
            Log::Warning("renderer: no multisampled target for the scene; its edges are smoothed instead");
            samples = 0;
            smoothEdges = true;
        }
    }
    return complete;
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
    if (impl_)
        impl_->Release();
}

std::unique_ptr<Renderer> Renderer::Create(const RendererSettings& settings) {
#ifndef __EMSCRIPTEN__ // a WebGL 2 context is OpenGL ES 3.0, which has all we use
    if (epoxy_gl_version() < 33) {
        Log::Error(fmt::format("renderer: OpenGL 3.3 is needed, the context offers {}.{}",
                               epoxy_gl_version() / 10, epoxy_gl_version() % 10));
        return nullptr;
    }
#endif
    std::unique_ptr<Renderer> r(new Renderer());
    r->impl_->settings = settings;
    if (!r->impl_->Init()) {
        Log::Error("renderer: cannot set up the GL objects");
        return nullptr;
    }
    // The scene goes into a 4x multisampled target of the renderer's own when the context offers
    // one (a multisampled window is not asked for: some displays report one and do not sample).
#ifdef __EMSCRIPTEN__
    // WebGL's canvas is multisampled by the browser already, and GLES has no switch for it.
    (void)settings;
    {
        const Log::MachineLines machine;
        Log::Info("renderer: the browser's canvas does the anti-aliasing");
    }
    return r;
#else
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    r->impl_->samples = settings.multisample && maxSamples >= 4 ? 4 : 0;
    if (r->impl_->samples > 0 && !r->impl_->MsTarget({64, 64}))
        r->impl_->samples = 0;
    glGetError();                    // a refused target leaves nothing to report
    const Log::MachineLines machine; // what the display offers, not the game
    if (r->impl_->samples > 1) {
        glEnable(GL_MULTISAMPLE);
        Log::Info(fmt::format("renderer: {}x multisample anti-aliasing", r->impl_->samples));
    } else {
        r->impl_->smoothEdges = true;
        Log::Info("renderer: the context offers no multisampling; edges are smoothed by a post-process");
    }
    return r;
#endif
}

void Renderer::Impl::FinishHeld() {
    if (held.smoothed)
        StretchOnto(smoothColor, held.size);
    else
        PresentScene(held.scene, held.size, held.smooth);
    DrawUi(held.ui, held.size);
    glBindVertexArray(0);
    glUseProgram(0);
    held.active = false;
    held.smoothed = false;
    held.ui.clear();
}

void Renderer::Render(const RenderList& list, glm::ivec2 size, bool sceneHeld) {
    auto& d = *impl_;
    d.stats = {};
    if (d.held.active) {
        // The frame before is finished and shown before this one's scene is drawn: its picture
        // waits on the rasterizer, which has drawn it meanwhile, not on this frame's.
        d.FinishHeld();
        d.present();
    }
    d.lastSize = size;
    if (size.x <= 0 || size.y <= 0)
        return;
    d.Purge();
    const glm::ivec2 scene =
        d.sceneScale < 1.0f ? glm::max(glm::ivec2(glm::vec2(size) * d.sceneScale), glm::ivec2(1)) : size;
    // Drawn into the multisampled target when there is one; into a target of its own when it is
    // drawn smaller or is to be smoothed on the way out; else straight into the window.
    const bool ms = d.samples > 1 && scene == size && d.MsTarget(scene);
    const bool smooth = !ms && (d.smoothEdges || d.samples > 1);
    d.multisampled = ms;
    const bool scaled = (scene != size || smooth) && d.SceneTarget(scene);
    glBindFramebuffer(GL_FRAMEBUFFER, ms ? d.msFbo : (scaled ? d.sceneFbo : 0));
    glViewport(0, 0, ms || scaled ? scene.x : size.x, ms || scaled ? scene.y : size.y);
    // Below the horizon, wherever no ground reaches, the world ends in the haze's colour.
    const glm::vec3 haze = list.environment.horizon;
    glClearColor(haze.x, haze.y, haze.z, 1.0f);
#ifdef __EMSCRIPTEN__
    glClearDepthf(1.0f);
#else
    glClearDepth(1.0);
#endif
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    const glm::mat4 view = ViewMatrix(list.camera);
    const glm::mat4 proj =
        ProjectionMatrix(list.camera, static_cast<float>(size.x) / static_cast<float>(size.y));
    // A held scene in a target of its own is drawn once; its later frames start from a copy.
    const bool keep = sceneHeld && scaled && !ms;
    if (keep && d.SeesKept(list, scene)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.keptFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.sceneFbo);
        glBlitFramebuffer(0, 0, scene.x, scene.y, 0, 0, scene.x, scene.y,
                          GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, d.sceneFbo);
    } else {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const float pixelScale = proj[1][1] * 0.5f * static_cast<float>(scene.y);
        d.DrawMeshes(list, view, proj * view, pixelScale);
        d.DrawShadows(list, proj * view);
        d.DrawBalls(list, view, proj, pixelScale);
        d.DrawSky(list, proj * view);
        d.kept = false;
        if (keep)
            d.Keep(list, scene);
    }
    d.DrawParticles(list, view, proj);
    if (ms) {
        // The samples resolved: into the smaller target to be stretched, or into the window.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scaled ? d.sceneFbo : 0);
        glBlitFramebuffer(0, 0, scene.x, scene.y, 0, 0, scene.x, scene.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, size.x, size.y);
    }
    if (scaled && d.present) {
        // Handed to the rasterizer's threads now; finished by the next frame or FinishHeld().
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, size.x, size.y);
        glBindVertexArray(0);
        glUseProgram(0);
        glFlush();
        d.held.active = true;
        d.held.smoothed = false;
        d.held.smooth = smooth;
        d.held.scene = scene;
        d.held.size = size;
        d.held.ui = list.ui;
        return;
    }
    if (scaled)
        d.PresentScene(scene, size, smooth);
    d.DrawUi(list.ui, size);
    glBindVertexArray(0);
    glUseProgram(0);
}

void Renderer::SetPipeline(std::function<void()> present) {
    if (!present && impl_->held.active)
        impl_->FinishHeld(); // into the framebuffer: the caller presents it as any frame drawn
    impl_->present = std::move(present);
}

bool Renderer::Held() const {
    return impl_->held.active;
}

bool Renderer::FinishHeld() {
    if (!impl_->held.active)
        return false;
    impl_->FinishHeld();
    return true;
}

void Renderer::Prepare() {
    auto& d = *impl_;
    if (!d.held.active || d.held.smoothed)
        return;
    d.held.smoothed = d.SmoothScene(d.held.scene, d.held.size, d.held.smooth);
    if (d.held.smoothed) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindVertexArray(0);
        glUseProgram(0);
        glFlush();
    }
}

const FrameStats& Renderer::Stats() const {
    return impl_->stats;
}

void Renderer::Finish() {
    glFinish();
}

Image Renderer::ReadBackBuffer() const {
    const glm::ivec2 size = impl_->lastSize;
    if (size.x <= 0 || size.y <= 0)
        return {};
    Image image(size.x, size.y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL gives the bottom row first; PNG wants the top row first. The window may have no alpha.
    image.FlipRows();
    for (std::size_t i = 3; i < image.rgba.size(); i += 4)
        image.rgba[i] = 255;
    return image;
}

bool Renderer::SaveScreenshot(const std::string& path) const {
    Image image = ReadBackBuffer();
    if (image.Empty()) {
        Log::Warning(fmt::format("{}: nothing rendered yet, no screenshot", path));
        return false;
    }
    return SavePngFile(image, path);
}

bool Renderer::SoftwareRasterizer() const {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = name ? name : "";
    return renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;
}

void Renderer::SetSceneScale(float scale) {
    impl_->sceneScale = std::clamp(scale, 0.25f, 1.0f);
}

float Renderer::GetSceneScale() const {
    return impl_->sceneScale;
}

void Renderer::SetVertexThrift(bool on) {
    impl_->vertexThrift = on;
}
bool Renderer::GetVertexThrift() const {
    return impl_->vertexThrift;
}

void Renderer::SetBallMode(BallMode mode) {
    impl_->settings.ballMode = mode;
}
BallMode Renderer::GetBallMode() const {
    return impl_->settings.ballMode;
}

} // namespace engine

// Frame time of the renderer at 1280x720 (under Xvfb: Mesa's software GL) for enemy-sized crowds
// of balls, with a ground and a few UI widgets as in play, three ways: sphere impostors with every
// effect of the game's look on (sky, fog, patterned ground, highlights, the balls' blob shadows and
// a thousand particles in flight), the plain instanced 80-triangle mesh (no shadows, no particles,
// flat ground) it is measured against, plain impostors, and the game's full play frame (its world,
// props, bodies, gun, magazine and a shot's effects, gathered from the booted game, crowd balls on
// top), and that frame with its impostors drawn as one list of quads. Counters: draw calls, balls, shadows,
// particles, mesh instances. Run: xvfb-run -a -s "-screen 0 1280x720x24" build/bench/render_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/headless/Runner.h"
#include "engine/input/Input.h"
#include "engine/object/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Allocator.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Particles.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"

namespace {

struct Gl {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;
};

Gl* Context() {
    static Gl* gl = [] {
        engine::TuneAllocatorForSoftwareGl();
        auto* g = new Gl();
        engine::WindowSettings ws;
        ws.width = 1280;
        ws.height = 720;
        ws.vsync = false;
        ws.resizable = false;
        ws.highDpi = false;
        g->window = engine::Window::Create(ws);
        if (g->window)
            g->renderer = engine::Renderer::Create();
        return g;
    }();
    return gl;
}

/// Enemies in a field in front of the camera, each a column of ball rings about 1.8 m tall, as
/// the game's enemies are; 0.1 m balls.
engine::RenderList Crowd(int balls) {
    engine::RenderList list;
    engine::MeshInstance ground;
    ground.mesh = engine::Mesh::BuiltIn(engine::MeshKind::Plane);
    ground.model = glm::scale(glm::mat4(1), glm::vec3(20));
    ground.material.color = {0.35f, 0.55f, 0.3f, 1};
    list.meshes.push_back(ground);
    const int perEnemy = 230;
    const glm::vec4 colors[] = {
        {0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.4f, 0.95f, 1}, {0.2f, 0.8f, 0.3f, 1}, {1, 0.5f, 0.8f, 1}};
    for (int i = 0; i < balls; ++i) {
        const int enemy = i / perEnemy, k = i % perEnemy;
        const glm::vec3 base{(enemy % 5) * 1.6f - 3.2f, 0, 4.0f + (enemy / 5) * 2.0f};
        const int ring = k / 12, slot = k % 12;
        const float a = slot * 0.5236f + ring * 0.26f;
        const float r = 0.18f + 0.06f * std::sin(ring * 0.7f);
        list.balls.push_back({base + glm::vec3(std::cos(a) * r, 0.1f + ring * 0.09f, std::sin(a) * r), 0.05f,
                              colors[enemy % 4]});
    }
    for (int b = 0; b < 4; ++b)
        list.ui.push_back(engine::UiRect{{40.0f + b * 110, 30}, {90, 90}, colors[b]});
    // Effects in flight, as after a few shots: sparks, puffs of parts falling away, one enemy's
    // burst and confetti; fed through the real particle pool, advanced half their lives.
    engine::ParticleSystem particles;
    const auto burst = [&](engine::ParticleShape shape, int count, glm::vec3 at, glm::vec4 colour,
                           float size) {
        engine::ParticleBurst b;
        b.position = at;
        b.count = count;
        b.color = colour;
        b.shape = shape;
        b.size = size;
        b.lifetime = 1.0f;
        particles.Spawn(b);
    };
    for (int i = 0; i < 10; ++i) {
        burst(engine::ParticleShape::Spark, 40, {i * 0.6f - 3, 1.2f, 5}, colors[i % 4], 0.025f);
        burst(engine::ParticleShape::Puff, 20, {i * 0.6f - 3, 0.8f, 6}, {1, 1, 1, 0.6f}, 0.08f);
    }
    burst(engine::ParticleShape::Puff, 200, {0, 1, 5}, colors[0], 0.06f);
    burst(engine::ParticleShape::Confetti, 200, {0, 3, 8}, colors[1], 0.1f);
    for (int f = 0; f < 30; ++f)
        particles.OnAnimate(1.0f / 60.0f);
    particles.AppendTo(list.particles);
    list.ui.push_back(engine::UiText{{40, 680}, 28, {1, 1, 1, 1}, "Level 1"});
    return list;
}

/// The game's own frame, as the window draws it: the shipped game booted headless, level 1 started
/// and a shot just fired, gathered from the scene: the world (ground and path, props, hills), the
/// enemies' bodies, the gun and its magazine, the shot's tracer, flash and sparks, the HUD. Built
/// once; the crowd's balls and effects come on top, up to the benchmark's count of balls.
const engine::RenderList& GameFrame() {
    static const engine::RenderList frame = [] {
        engine::Resources::SetRoot(PRISMGUN_DEFAULT_ASSETS);
        engine::RenderList list;
        engine::World world;
        if (!engine::Boot(world))
            return list;
        const auto frames = [&](int n) {
            for (int i = 0; i < n; ++i)
                world.Frame(1.0f / 60.0f);
        };
        const auto tap = [&](engine::Vec2 at) {
            engine::Input::Feed({engine::InputEvent::Kind::PointerMove, at, {}});
            engine::Input::Feed({engine::InputEvent::Kind::PointerDown, at, {}});
            frames(1);
            engine::Input::Feed({engine::InputEvent::Kind::PointerUp, at, {}});
            frames(1);
        };
        engine::Input::SetScreenSize({1280, 720});
        frames(2);
        tap({640, 360}); // starts the level
        frames(60);
        tap({640, 330}); // a shot at the first enemy
        engine::RenderSystem::Current()->Gather(list, {1280, 720});
        return list;
    }();
    return frame;
}

engine::RenderList PlayFrame(int balls) {
    engine::RenderList list = GameFrame();
    engine::RenderList crowd = Crowd(std::max(0, balls - static_cast<int>(list.balls.size())));
    list.balls.insert(list.balls.end(), crowd.balls.begin(), crowd.balls.end());
    list.particles.insert(list.particles.end(), crowd.particles.begin(), crowd.particles.end());
    return list;
}

void BM_Frame(benchmark::State& state) {
    Gl* gl = Context();
    if (!gl->window || !gl->renderer) {
        state.SkipWithError("no display or no OpenGL 3.3 (run under xvfb-run)");
        return;
    }
    // 0: impostors with every effect; 1: the plain instanced mesh; 2: plain impostors; 3: the
    // game's full play frame; 4: the same with the impostors as one list of quads (as a played
    // window on a CPU rasterizer draws them).
    const int kind = static_cast<int>(state.range(1));
    const auto mode = kind == 1   ? engine::BallMode::InstancedMesh
                      : kind == 4 ? engine::BallMode::ImpostorList
                                  : engine::BallMode::Impostor;
    gl->renderer->SetBallMode(mode);
    engine::RenderList list =
        kind >= 3 ? PlayFrame(static_cast<int>(state.range(0))) : Crowd(static_cast<int>(state.range(0)));
    if (kind >= 3 && list.meshes.empty()) {
        state.SkipWithError("the game did not boot");
        return;
    }
    if (kind == 1 || kind == 2) {
        list.particles.clear();
        list.environment.ballShadows = false;
        list.environment.groundPattern = 0.0f;
        list.environment.ballSpecular = 0.0f;
    }
    const glm::ivec2 size = gl->window->DrawableSize();
    // Untimed frames first: Mesa compiles each shader for its draw state on first use.
    for (int i = 0; i < 10; ++i) {
        gl->renderer->Render(list, size);
        gl->renderer->Finish();
        gl->window->SwapBuffers();
    }
    for (auto _ : state) {
        gl->window->PumpEvents({});
        gl->renderer->Render(list, size);
        gl->renderer->Finish();
        gl->window->SwapBuffers();
    }
    state.counters["drawCalls"] = gl->renderer->Stats().drawCalls;
    state.counters["balls"] = gl->renderer->Stats().balls;
    state.counters["shadows"] = gl->renderer->Stats().shadows;
    state.counters["particles"] = gl->renderer->Stats().particles;
    state.counters["meshes"] = gl->renderer->Stats().meshInstances;
    state.SetLabel(kind == 0   ? "impostor, every effect"
                   : kind == 1 ? "instanced mesh, plain"
                   : kind == 2 ? "impostor, plain"
                   : kind == 3 ? "full play frame"
                               : "full play frame, impostors as a list");
}

BENCHMARK(BM_Frame)
    ->ArgNames({"balls", "mesh"})
    ->Args({2300, 0})
    ->Args({2300, 1})
    ->Args({2300, 2})
    ->Args({2300, 3})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({10000, 2})
    ->Args({10000, 3})
    ->Args({10000, 4})
    ->Args({18000, 3})
    ->Args({18000, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

/// The game's play frame as a played window on a CPU rasterizer draws it: the scene at half the
/// window's resolution, edge-smoothed and stretched, the UI over it; the balls as the list of
/// quads (flat 0) or that list nearest first at flat depths (flat 1).
void BM_PlayedWindowFrame(benchmark::State& state) {
    Gl* gl = Context();
    if (!gl->window || !gl->renderer) {
        state.SkipWithError("no display or no OpenGL 3.3 (run under xvfb-run)");
        return;
    }
    const bool flat = state.range(1) != 0;
    const bool thrift = state.range(2) != 0;
    engine::RenderList list = PlayFrame(static_cast<int>(state.range(0)));
    if (list.meshes.empty()) {
        state.SkipWithError("the game did not boot");
        return;
    }
    gl->renderer->SetBallMode(flat ? engine::BallMode::FlatImpostorList : engine::BallMode::ImpostorList);
    gl->renderer->SetSceneScale(0.5f);
    gl->renderer->SetVertexThrift(thrift);
    const glm::ivec2 size = gl->window->DrawableSize();
    for (int i = 0; i < 10; ++i) {
        gl->renderer->Render(list, size);
        gl->renderer->Finish();
        gl->window->SwapBuffers();
    }
    for (auto _ : state) {
        gl->window->PumpEvents({});
        gl->renderer->Render(list, size);
        gl->renderer->Finish();
        gl->window->SwapBuffers();
    }
    gl->renderer->SetSceneScale(1.0f);
    gl->renderer->SetVertexThrift(false);
    state.counters["balls"] = gl->renderer->Stats().balls;
    state.SetLabel(std::string(flat ? "half-size scene, flat impostors nearest first"
                                    : "half-size scene, impostors as a list") +
                   (thrift ? ", vertex thrift" : ""));
}

BENCHMARK(BM_PlayedWindowFrame)
    ->ArgNames({"balls", "flat", "thrift"})
    ->Args({18000, 0, 0})
    ->Args({18000, 1, 0})
    ->Args({18000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

/// The scene side alone (no GL, runs anywhere): turning ball objects, ten per joint node as in an
/// enemy body, into the frame's render list.
void BM_GatherScene(benchmark::State& state) {
    engine::World world;
    auto material = std::make_shared<engine::Material>("Ball");
    material->SetColor("_Color", {0.9f, 0.2f, 0.2f, 1});
    const int balls = static_cast<int>(state.range(0));
    engine::GameObject joint;
    for (int i = 0; i < balls; ++i) {
        if (i % 10 == 0) {
            joint = world.CreateObject("Joint");
            joint.transform().SetPosition({(i % 300) * 0.01f, (i / 300) * 0.05f, 5});
        }
        engine::GameObject ball = world.CreateObject("Ball", joint.transform());
        ball.transform().SetLocalPosition({(i % 10) * 0.1f, 0, 0});
        ball.transform().SetLocalScale(engine::Vec3(0.1f));
        ball.AddComponent<engine::MeshRenderer>()->SetSharedMaterial(0, material);
    }
    engine::RenderList list;
    for (auto _ : state) {
        engine::RenderSystem::Current()->Gather(list, {1280, 720});
        benchmark::DoNotOptimize(list.balls.data());
    }
    state.counters["balls"] = static_cast<double>(list.balls.size());
}

BENCHMARK(BM_GatherScene)->Arg(2300)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

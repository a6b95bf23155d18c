#include "engine/render/RenderSystem.h"

#include "engine/render/ColourMarks.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/object/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Particles.h"
#include "engine/render/Renderer.h"
#include "engine/render/Scenery.h"
#include "engine/time/FrameRate.h"

namespace engine {

namespace {
// A mesh's colour and shape as the colour marks say.
Color Remapped(const Color& c, int* shape = nullptr) {
    const ColourMark* mark = ColourMarks::Find(c);
    if (shape != nullptr)
        *shape = mark != nullptr ? static_cast<int>(mark->shape) : 0;
    return mark != nullptr ? Color(Vec3(mark->to), c.w) : c;
}
} // namespace

// After every other system: the frame's state is final when it is drawn.
ENGINE_REGISTER_SYSTEM(RenderSystem, 1000);

namespace {
Renderer* g_renderer = nullptr; // not owned: the window runner owns it

void RemoveId(std::vector<ComponentId>& list, ComponentId id) {
    auto it = std::find(list.begin(), list.end(), id);
    if (it != list.end())
        list.erase(it); // keeps the enable order that Camera::main relies on
}
} // namespace

RenderSystem* RenderSystem::Current() {
    World* w = World::CurrentOrNull();
    return w ? w->GetSystem<RenderSystem>() : nullptr;
}

void RenderSystem::AttachRenderer(Renderer* renderer) {
    g_renderer = renderer;
}
Renderer* RenderSystem::AttachedRenderer() {
    return g_renderer;
}

int RenderSystem::AddUiDrawer(UiDrawer drawer, int order) {
    const int token = nextToken_++;
    drawers_.push_back({token, order, std::move(drawer)});
    std::stable_sort(drawers_.begin(), drawers_.end(),
                     [](const Drawer& a, const Drawer& b) { return a.order < b.order; });
    return token;
}

void RenderSystem::RemoveUiDrawer(int token) {
    std::erase_if(drawers_, [&](const Drawer& d) { return d.token == token; });
}

void RenderSystem::Register(Camera* c) {
    cameras_.push_back(c->id());
}
void RenderSystem::Unregister(Camera* c) {
    RemoveId(cameras_, c->id());
}
void RenderSystem::Register(Light* l) {
    lights_.push_back(l->id());
}
void RenderSystem::Unregister(Light* l) {
    RemoveId(lights_, l->id());
}

void RenderSystem::Register(Scenery* s) {
    sceneries_.push_back(s->id());
}
void RenderSystem::Unregister(Scenery* s) {
    RemoveId(sceneries_, s->id());
}

void RenderSystem::Register(MeshRenderer* r) {
    if (r->registryIndex_ >= 0)
        return;
    r->registryIndex_ = static_cast<int>(renderers_.size());
    renderers_.push_back(r->id());
}

void RenderSystem::Unregister(MeshRenderer* r) {
    const int i = r->registryIndex_;
    if (i < 0 || i >= static_cast<int>(renderers_.size()) || !(renderers_[i] == r->id()))
        return;
    // Swap-remove: thousands of balls leave at once when a level is replaced.
    renderers_[i] = renderers_.back();
    renderers_.pop_back();
    if (i < static_cast<int>(renderers_.size())) {
        if (auto* moved = static_cast<MeshRenderer*>(Ref<MeshRenderer>::FromId(renderers_[i]).Get()))
            moved->registryIndex_ = i;
    }
    r->registryIndex_ = -1;
}

void RenderSystem::Gather(RenderList& out, Vec2 screenSize) {
    out.Clear();
    out.camera = CameraView{};
    out.light = DirectionalLight{};
    out.skyColor = Camera{}.backgroundColor;
    if (Camera* cam = Camera::main()) {
        out.camera = cam->View();
        out.skyColor = cam->backgroundColor;
    }
    // The horizon is the sky's colour washed pale; the fog takes it too.
    out.environment = Environment{};
    out.environment.horizon = glm::mix(Vec3(out.skyColor), Vec3(1.0f), 0.5f);
    for (ComponentId id : sceneries_) {
        if (auto* s = static_cast<Scenery*>(Ref<Scenery>::FromId(id).Get()); s && s->isActiveAndEnabled()) {
            s->ApplyTo(out.environment);
            break;
        }
    }
    for (ComponentId id : lights_) {
        if (auto* l = static_cast<Light*>(Ref<Light>::FromId(id).Get()); l && l->isActiveAndEnabled()) {
            out.light = l->AsDirectional();
            break;
        }
    }

    out.balls.reserve(renderers_.size());
    // Thousands of balls share a few materials: each material's colour (and the colour aid's mark
    // on it) is worked out once a frame.
    ballColours_.clear();
    const Material* lastMaterial = nullptr;
    const BallColour* last = nullptr;
    const auto colourOf = [&](const Material* m) -> const BallColour& {
        if (last != nullptr && m == lastMaterial)
            return *last;
        auto [it, added] = ballColours_.try_emplace(m);
        if (added) {
            const Color c0 = m ? m->MainColor() : Color(1.0f);
            it->second.plain = !(m && m->MainTexture());
            it->second.colour = c0;
            if (const ColourMark* mark = ColourMarks::Find(c0)) {
                it->second.colour = mark->to;
                it->second.colour.w = ColourMarks::ShapeAlpha(mark->shape);
            }
        }
        lastMaterial = m;
        last = &it->second;
        return *last;
    };
    for (ComponentId id : renderers_) {
        auto* r = static_cast<MeshRenderer*>(Ref<MeshRenderer>::FromId(id).Get());
        if (!r || !r->isActiveAndEnabled())
            continue;
        if (r->mesh == MeshKind::Sphere && r->materialCount() <= 1) {
            const BallColour& colour = colourOf(r->materialCount() == 1 ? r->Slot(0).get() : nullptr);
            if (colour.plain) {
                // The node's matrix once: its position and its scale (the lengths of its axes).
                const Mat4 world = r->transform().localToWorldMatrix();
                const float sx = std::abs(glm::length(Vec3(world[0])));
                const float sy = std::abs(glm::length(Vec3(world[1])));
                const float sz = std::abs(glm::length(Vec3(world[2])));
                if (std::abs(sx - sy) <= 1e-3f * sx && std::abs(sx - sz) <= 1e-3f * sx) {
                    // A uniformly scaled sphere: exactly what an impostor draws. The mesh scale
                    // works about the node's origin, so the centre stays where the node is.
                    out.balls.push_back({Vec3(world[3]), 0.5f * sx * std::abs(r->meshScale), colour.colour});
                    continue;
                }
            }
        }
        const MeshRef mesh = r->GetMesh();
        if (!mesh)
            continue;
        const MaterialRef m0 = r->sharedMaterial(0);
        const Color c0 = m0 ? m0->MainColor() : Color(1.0f);
        const TextureRef tex0 = m0 ? m0->MainTexture() : nullptr;
        MeshInstance inst;
        inst.mesh = mesh;
        inst.model = r->MeshToWorldMatrix();
        if (r->mesh == MeshKind::Sphere && r->materialCount() >= 2) {
            const MaterialRef m1 = r->sharedMaterial(1);
            inst.face = SurfaceMaterial{c0, tex0};
            inst.material = {Remapped(m1 ? m1->MainColor() : Color(1.0f)), m1 ? m1->MainTexture() : nullptr};
        } else {
            // The head ball's face is its mark: only plain meshes take a shape.
            inst.material = {Remapped(c0, &inst.mark), tex0};
        }
        out.meshes.push_back(std::move(inst));
    }

    if (const ParticleSystem* particles = ParticleSystem::Current())
        particles->AppendTo(out.particles);

    // The UI widgets (engine/ui adds them as the lowest drawer), then the overlays on top.
    for (auto& d : drawers_)
        d.fn(out.ui, screenSize);
}

void RenderSystem::OnRender() {
    if (!g_renderer)
        return; // headless: nothing to draw, nothing gathered
    const Vec2 screen = Input::screenSize();
    g_renderer->Prepare(); // a frame held back goes on being finished while this one is gathered
    Gather(list_, screen);
    keptByGate_ = false;
    const glm::ivec2 size(static_cast<int>(screen.x), static_cast<int>(screen.y));
    const bool held = skipUnchanged_ && FrameRate::idleScreen();
    if (skipUnchanged_ && !gate_.NeedsDraw(list_, size, held)) {
        keptByGate_ = true; // the same picture: the gate's list is the one drawn
        return;
    }
    g_renderer->Render(list_, size, held);
    drawn_ = true;
    if (skipUnchanged_) {
        gate_.Take(list_, size);
        keptByGate_ = true;
    }
}

void RenderSystem::Present(const RenderList& list, Vec2 screenSize) {
    if (!g_renderer)
        return;
    const glm::ivec2 size(static_cast<int>(screenSize.x), static_cast<int>(screenSize.y));
    const bool held = skipUnchanged_ && FrameRate::idleScreen();
    if (skipUnchanged_ && !gate_.NeedsDraw(list, size, held))
        return;
    g_renderer->Render(list, size, held);
    drawn_ = true;
    if (skipUnchanged_) {
        gate_.Drawn(list, size);
        keptByGate_ = true;
    }
}

} // namespace engine

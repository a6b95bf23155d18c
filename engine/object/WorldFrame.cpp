// One frame, in the order of engine/time/FrameLoop.h.
#include "engine/object/World.h"

namespace engine {

void World::RunPendingStarts() {
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        const ComponentId id = pendingStart_[i];
        Component* c = ResolveComponent(id);
        if (c == nullptr || c->started_ || c->destroyed_) {
            pendingStart_[i] = ComponentId{};
            continue;
        }
        if (!CallbackOK(c)) {
            continue;
        }
        c->started_ = true;
        pendingStart_[i] = ComponentId{};
        c->Start();
    }
    std::erase_if(pendingStart_, [](const ComponentId& id) { return id.IsNull(); });
}

void World::Frame(float dt) {
    ++frame_;
    frameDelta_ = dt;
    time_ += dt;

    // 1. physics steps due by the accumulated time
    accumulator_ += dt;
    while (accumulator_ + 1e-9 >= fixedStep_) {
        accumulator_ -= fixedStep_;
        inFixed_ = true;
        RunPendingStarts();
        ForEachActiveComponent([](Component& c) {
            if (c.started_) {
                c.FixedUpdate();
            }
        });
        for (auto& s : systems_) {
            s->OnPhysicsStep(fixedStep_);
        }
        inFixed_ = false;
    }

    // 2. input and UI events
    for (auto& s : systems_) {
        s->OnInput();
    }

    // 3. first active frames, then frame updates
    RunPendingStarts();
    ForEachActiveComponent([](Component& c) {
        if (c.started_) {
            c.Update();
        }
    });

    // 4. timed routines, then tweens
    ResumeRoutines();
    for (auto& s : systems_) {
        s->OnAnimate(dt);
    }

    // 5. late updates
    ForEachActiveComponent([](Component& c) {
        if (c.started_) {
            c.LateUpdate();
        }
    });
    for (auto& s : systems_) {
        s->OnLateAnimate(dt);
    }

    // 6. deferred destroys, queued scene loads
    ProcessDestroys();
    if (loadDepth_ == 0) {
        ProcessLoads();
    }
    // Drop dead entries from the update list now and then (they are skipped meanwhile).
    if (frame_ % 30 == 0) {
        std::erase_if(behaviours_, [this](const ComponentId& id) { return ResolveComponent(id) == nullptr; });
    }

    // 7. render
    for (auto& s : systems_) {
        s->OnRender();
    }
}

} // namespace engine

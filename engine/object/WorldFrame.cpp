// One frame, in the order World::Frame tells (World.h).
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
    // A level start queues thousands of components once; give that room back rather than hold it
    // for the rest of the level (a few a frame fit in what is left).
    constexpr size_t kKeptRoom = 1024;
    if (pendingStart_.capacity() > kKeptRoom && pendingStart_.size() < pendingStart_.capacity() / 4) {
        pendingStart_.shrink_to_fit();
    }
}

template <class Call>
void World::RunCallbacks(std::vector<ComponentId>& list, uint8_t unusedBit, Call call) {
    // Callbacks may add components (appended past `n`, visited from the next pass on); entries
    // kept are compacted in place as we go.
    const size_t n = list.size();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        const ComponentId id = list[i];
        Component* c = ResolveComponent(id);
        if (c == nullptr) {
            continue;
        }
        if ((c->unusedCallbacks_ & unusedBit) != 0) {
            unusedByType_[std::type_index(typeid(*c))] |= unusedBit; // the same for every one of its type
            continue;
        }
        list[kept++] = id;
        if (c->started_ && CallbackOK(c)) {
            call(*c);
        }
    }
    if (kept < n) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept),
                   list.begin() + static_cast<std::ptrdiff_t>(n));
    }
}

void World::Frame(float dt) {
    ++clock_.frame;
    clock_.frameDelta = dt;
    clock_.time += dt;

    // 1. physics steps due by the accumulated time
    clock_.accumulator += dt;
    while (clock_.accumulator + 1e-9 >= clock_.fixedStep) {
        clock_.accumulator -= clock_.fixedStep;
        clock_.inFixed = true;
        RunPendingStarts();
        RunCallbacks(fixedUpdates_, Component::kUnusedFixedUpdate, [](Component& c) { c.FixedUpdate(); });
        for (auto& s : systems_) {
            s->OnPhysicsStep(clock_.fixedStep);
        }
        clock_.inFixed = false;
    }

    // 2. input and UI events
    for (auto& s : systems_) {
        s->OnInput();
    }

    // 3. first active frames, then frame updates
    RunPendingStarts();
    RunCallbacks(updates_, Component::kUnusedUpdate, [](Component& c) { c.Update(); });

    // 4. timed routines, then tweens
    ResumeRoutines();
    for (auto& s : systems_) {
        s->OnAnimate(dt);
    }

    // 5. late updates
    RunCallbacks(lateUpdates_, Component::kUnusedLateUpdate, [](Component& c) { c.LateUpdate(); });
    for (auto& s : systems_) {
        s->OnLateAnimate(dt);
    }

    // 6. deferred destroys, queued scene loads
    ProcessDestroys();
    if (loadDepth_ == 0) {
        ProcessLoads();
    }

    // 7. render
    for (auto& s : systems_) {
        s->OnRender();
    }
}

} // namespace engine

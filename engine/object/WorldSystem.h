#pragma once
// Engine systems (input, physics, UI, tweens, animation, rendering) plug into the frame through
// these hooks. Systems register by factory with a priority; every World makes one of each, and
// within a phase they run by ascending priority.
#include "engine/object/Ids.h"

#include <memory>

namespace engine {

class World;

class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    /// Once, when every system of the World has been made (the World is current): a system can
    /// plug into another one here.
    virtual void OnSystemsMade(World& /*world*/) {}
    /// Frame step 1, once per physics step, after the FixedUpdate callbacks.
    virtual void OnPhysicsStep(float /*step*/) {}
    /// Frame step 2: input sampling and UI event dispatch.
    virtual void OnInput() {}
    /// Frame step 4, after timed routines: tweens and the like, by frame time.
    virtual void OnAnimate(float /*dt*/) {}
    /// Frame step 5, after the LateUpdate callbacks.
    virtual void OnLateAnimate(float /*dt*/) {}
    /// Frame step 7.
    virtual void OnRender() {}
    /// The object is about to be freed (its components' OnDestroy have run).
    virtual void OnObjectDestroyed(ObjectId /*id*/) {}
};

namespace detail {
using SystemFactory = std::unique_ptr<WorldSystem> (*)();
void RegisterSystem(int priority, SystemFactory factory, const void* typeKey);
struct SystemRegistrar {
    SystemRegistrar(int priority, SystemFactory f, const void* key) { RegisterSystem(priority, f, key); }
};
template <class S>
const void* SystemKey() {
    static const char key = 0;
    return &key;
}
} // namespace detail

} // namespace engine

/// Registers a system type; put it in the system's .cpp file.
#define ENGINE_REGISTER_SYSTEM(Type, Priority)                                                               \
    static const ::engine::detail::SystemRegistrar s_register_system_##Type(                                 \
        Priority, []() -> std::unique_ptr<::engine::WorldSystem> { return std::make_unique<Type>(); },       \
        ::engine::detail::SystemKey<Type>())

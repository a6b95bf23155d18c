#pragma once
// Runs a World's animators: in OnAnimate (frame step 4, after the tweens), every enabled Animator
// on an active object advances by the frame time and poses its joints, so LateUpdate callbacks see
// this frame's pose and the next physics step pushes it into the colliders. Also caches the
// controllers and clips loaded in this World.
#include "engine/anim/AnimatorController.h"
#include "engine/object/Ids.h"
#include "engine/object/WorldSystem.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Animator;

class AnimatorSystem : public WorldSystem {
public:
    void Add(const Animator& a);
    void Remove(const Animator& a);
    size_t animatorCount() const { return animators_.size(); }

    void OnAnimate(float dt) override;

    /// Loaded resources by path (null: failed, reported once).
    std::unordered_map<std::string, std::shared_ptr<const AnimatorController>> controllers;
    std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> clips;

private:
    std::vector<ComponentId> animators_; // enabled animators, in enabling order
};

} // namespace engine

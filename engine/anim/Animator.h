#pragma once
// The animator: plays an AnimatorController (see AnimatorController.h) on the skeleton below its
// object. Joints are the descendants whose names the controller's clips use (the first match in
// depth-first child order); they are found on the first evaluation, and their local pose then is
// the rest pose that joints a state does not animate blend back to. The animator never moves the
// node it sits on.
//
// Each frame (AnimatorSystem, frame step 4, after tweens) an enabled animator on an active object:
//   1. advances its state (and a fading-out state) by frame time x speed;
//   2. takes at most one transition whose conditions hold (any-state transitions first);
//   3. samples the clip(s), cross-fading linearly over the transition's duration, and writes the
//      animated joints' local rotations (and positions, for joints with position curves).
// A state entered in a frame starts at time 0; the first evaluation after enabling does not advance.
// The first evaluation comes in the animator's first active frame (its start), never in the frame
// it is cloned in: until then the joints keep their rest pose for the components that start with it.
//
// Prefab fields: "controller" (resource path of the controller, e.g. "Anim/Humanoid/Humanoid"),
// "speed" (play-rate multiplier, default 1).
#include "engine/anim/AnimatorController.h"
#include "engine/object/Component.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Animator : public Component {
    ENGINE_COMPONENT(Animator)
public:
    Animator() = default;
    /// A copy takes the settings only; it loads, binds and starts in its default state on its own.
    Animator(const Animator& o) : Component(o), controller(o.controller), speed(o.speed) {}

    std::string controller; ///< resource path of the controller
    float speed = 1.0f;

    /// Sets an on/off parameter; an unknown name is reported (warning) and ignored.
    void SetBool(std::string_view name, bool value);
    /// A parameter's value (false for an unknown name).
    bool GetBool(std::string_view name) const;
    /// Jumps to a state now, without blending (tools and tests). False for an unknown state.
    bool Play(std::string_view state);

    /// Name of the current state ("" without a controller). During a cross-fade: the state faded to.
    std::string_view currentState() const;
    /// Seconds played in the current state.
    float currentStateTime() const { return stateTime_; }
    bool IsInTransition() const { return fading_; }
    /// The loaded controller, or null (missing or invalid; reported once).
    const AnimatorController* controllerAsset() const { return ctrl_.get(); }
    /// The node bound to a controller joint name, or a null handle.
    Transform Joint(std::string_view name) const;

    /// Advances and poses (the AnimatorSystem calls this every frame).
    void Evaluate(float dt);
    /// Finds the joints again and takes their current local pose as the rest pose.
    void Rebind();

    void Fields(FieldVisitor& v) override {
        v.Field("controller", controller);
        v.Field("speed", speed);
    }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool EnsureLoaded();
    void Enter(int state, float duration);
    void CheckTransitions();
    bool ConditionsHold(const AnimatorTransition& t) const;
    void SampleState(int state, float time, std::vector<Vec3>& pos, std::vector<Quat>& rot) const;
    void WritePose();

    std::shared_ptr<const AnimatorController> ctrl_;
    std::string loadedPath_; // path of the last load attempt
    bool warnedEmpty_ = false;
    bool bound_ = false;
    bool firstEvaluate_ = true;
    std::vector<char> params_;
    std::vector<Transform> joints_;
    std::vector<Vec3> restPos_;
    std::vector<Quat> restRot_;
    std::vector<Vec3> pos_; // pose written last (the blended output)
    std::vector<Quat> rot_;
    std::vector<Vec3> srcPos_; // pose faded out of
    std::vector<Quat> srcRot_;
    int state_ = -1;
    float stateTime_ = 0.0f;
    int source_ = -1; // state faded out of, -1 for a frozen pose (a fade that interrupted a fade)
    float sourceTime_ = 0.0f;
    bool fading_ = false;
    float fadeTime_ = 0.0f;
    float fadeDuration_ = 0.0f;
};

} // namespace engine

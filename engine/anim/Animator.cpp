/*
 * Plays a controller's states on a skeleton and keeps the list of animators to run each frame.
 * OnAnimate calls Evaluate, which loads and binds on demand, advances the clocks, lets a
 * transition change the state, samples into pos_ and rot_, blends in the pose being left and
 * writes the joints. Enter is where a running animator changes state, for transitions and Play
 * alike. The pose arrays and joints_ share the index order of the controller's joint list, so they
 * are rebuilt together in Rebind.
 */
#include "engine/anim/Animator.h"

#include "engine/anim/AnimatorSystem.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/object/World.h"
#include "engine/services/Log.h"

#include <algorithm>
#include <unordered_map>

namespace engine {

ENGINE_REGISTER_COMPONENT(Animator);

namespace {
std::string Quoted(std::string_view s) {
    return fmt::format("\"{}\"", s);
}
} // namespace

void Animator::Awake() {
    EnsureLoaded(); // report a bad controller when the object comes alive, not at first use
}

void Animator::OnEnable() {
    // State, time and parameters survive a disable; only the first step after enabling is held at
    // zero.
    firstEvaluate_ = true;
    if (auto* sys = World::Current().GetSystem<AnimatorSystem>()) {
        sys->Add(*this);
    }
}

void Animator::OnDisable() {
    if (auto* sys = World::Current().GetSystem<AnimatorSystem>()) {
        sys->Remove(*this);
    }
}

// Compares the field with the path of the last attempt, so a change at run time is picked up at
// the next call. A path that failed is remembered as well: ctrl_ stays null and there is no new
// attempt until the field changes.
bool Animator::EnsureLoaded() {
    if (controller == loadedPath_) {
        return ctrl_ != nullptr;
    }
    if (controller.empty()) {
        return false; // not set yet: the evaluation reports it
    }
    // A new path (first use, or the field changed): load it and start over in its default state.
    loadedPath_ = controller;
    ctrl_ = LoadAnimatorController(controller);
    // Joints and pose arrays were laid out for the previous controller's joint list, so the next
    // Evaluate has to bind again.
    bound_ = false;
    fading_ = false;
    state_ = -1;
    stateTime_ = 0.0f;
    if (!ctrl_) {
        return false;
    }
    // One entry per parameter, all off; an index from ParameterIndex is therefore valid here.
    params_.assign(ctrl_->parameters.size(), 0);
    state_ = ctrl_->defaultState;
    return true;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (!EnsureLoaded()) {
        return;
    }
    const int i = ctrl_->ParameterIndex(name);
    if (i < 0) {
        Log::Warning("Animator on {}: no parameter {}", Quoted(gameObject().name()), Quoted(name));
        return;
    }
    params_[static_cast<size_t>(i)] = value ? 1 : 0;
}

bool Animator::GetBool(std::string_view name) const {
    // Being const, this cannot load the controller as SetBool does, so it answers false until
    // something else has.
    if (!ctrl_) {
        return false;
    }
    const int i = ctrl_->ParameterIndex(name);
    return i >= 0 && params_[static_cast<size_t>(i)] != 0;
}

bool Animator::Play(std::string_view state) {
    if (!EnsureLoaded()) {
        return false;
    }
    const int s = ctrl_->StateIndex(state);
    if (s < 0) {
        Log::Warning("Animator on {}: no state {}", Quoted(gameObject().name()), Quoted(state));
        return false;
    }
    // A duration of 0 drops a running fade and restarts the state even if it is the current one.
    // The joints move at the next Evaluate.
    Enter(s, 0.0f);
    return true;
}

std::string_view Animator::currentState() const {
    if (!ctrl_ || state_ < 0) {
        return {};
    }
    return ctrl_->states[static_cast<size_t>(state_)].name;
}

Transform Animator::Joint(std::string_view name) const {
    if (!ctrl_) {
        return {};
    }
    for (size_t j = 0; j < joints_.size(); ++j) {
        if (ctrl_->joints[j] == name) {
            return joints_[j];
        }
    }
    return {};
}

void Animator::Rebind() {
    if (!EnsureLoaded()) {
        return;
    }
    bound_ = true;
    const size_t n = ctrl_->joints.size();
    joints_.assign(n, Transform());
    std::unordered_map<std::string_view, size_t> wanted;
    for (size_t j = 0; j < n; ++j) {
        wanted.emplace(ctrl_->joints[j], j);
    }
    // Depth first in child order; the animator's own node is never a joint.
    std::vector<Transform> stack;
    const Transform self = transform();
    // Children are pushed last to first so that the first one is popped first. With children A
    // (holding A1) and B, the visits go A, A1, B.
    for (int i = self.childCount() - 1; i >= 0; --i) {
        stack.push_back(self.GetChild(i));
    }
    size_t found = 0;
    while (!stack.empty() && found < n) {
        const Transform t = stack.back();
        stack.pop_back();
        // A joint already bound is left alone, so the first match wins over later nodes of the
        // same name.
        if (auto it = wanted.find(t.name()); it != wanted.end() && !joints_[it->second]) {
            joints_[it->second] = t;
            ++found;
        }
        for (int i = t.childCount() - 1; i >= 0; --i) {
            stack.push_back(t.GetChild(i));
        }
    }
    if (found < n) {
        std::string missing;
        size_t count = 0;
        for (size_t j = 0; j < n; ++j) {
            if (!joints_[j]) {
                if (count++ == 0) {
                    missing = Quoted(ctrl_->joints[j]);
                }
            }
        }
        Log::Warning("Animator on {}: no joint named {} below it{}", Quoted(gameObject().name()), missing,
                     count > 1 ? fmt::format(" (and {} more)", count - 1) : std::string());
    }
    // Unfound joints keep a null handle and a neutral rest pose in their slot, so the indices
    // still match the controller's joint list.
    restPos_.assign(n, Vec3(0.0f));
    restRot_.assign(n, IdentityQuat());
    for (size_t j = 0; j < n; ++j) {
        if (joints_[j]) {
            restPos_[j] = joints_[j].localPosition();
            restRot_[j] = joints_[j].localRotation();
        }
    }
    pos_ = restPos_;
    rot_ = restRot_;
    srcPos_ = restPos_;
    srcRot_ = restRot_;
}

void Animator::Enter(int state, float duration) {
    // A fade needs a pose to come from: without a bound skeleton or a current state the change is
    // a plain cut.
    if (duration > 0.0f && state_ >= 0 && bound_) {
        if (fading_) {
            // Interrupting a fade: fade on from the pose shown last.
            srcPos_ = pos_;
            srcRot_ = rot_;
            source_ = -1;
        } else {
            source_ = state_;
            sourceTime_ = stateTime_;
        }
        fading_ = true;
        fadeTime_ = 0.0f;
        fadeDuration_ = duration;
    } else {
        fading_ = false;
    }
    state_ = state;
    stateTime_ = 0.0f;
}

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        if ((params_[static_cast<size_t>(c.parameter)] != 0) != c.value) {
            return false;
        }
    }
    if (t.exitTime >= 0.0f) {
        const AnimatorState& s = ctrl_->states[static_cast<size_t>(state_)];
        // Exit time counts clip lengths on the unwrapped clock: for a clip of 2 s and an exitTime
        // of 1.5 the test passes from 3 s on, in the second round of a loop. The small term
        // absorbs rounding.
        if (stateTime_ / s.clip->length + 1e-6f < t.exitTime) {
            return false;
        }
    }
    return true;
}

void Animator::CheckTransitions() {
    for (const AnimatorTransition& t : ctrl_->anyState) {
        // Skipping the current state keeps a condition that stays true from restarting it each
        // frame.
        if (t.to != state_ && ConditionsHold(t)) {
            Enter(t.to, t.duration);
            return;
        }
    }
    for (const AnimatorTransition& t : ctrl_->states[static_cast<size_t>(state_)].transitions) {
        if (ConditionsHold(t)) {
            Enter(t.to, t.duration);
            return;
        }
    }
}

void Animator::SampleState(int state, float time, std::vector<Vec3>& pos, std::vector<Quat>& rot) const {
    const AnimatorState& s = ctrl_->states[static_cast<size_t>(state)];
    const AnimationClip& clip = *s.clip;
    // Starting from the rest pose sends joints without a curve in this clip back to rest.
    pos = restPos_;
    rot = restRot_;
    const float t = clip.ClipTime(time);
    for (size_t c = 0; c < clip.curves.size(); ++c) {
        const JointCurve& curve = clip.curves[c];
        const size_t j = static_cast<size_t>(s.curveJoint[c]);
        if (curve.hasRotation()) {
            rot[j] = clip.SampleRotation(curve, t);
        }
        if (curve.hasPosition()) {
            pos[j] = clip.SamplePosition(curve, t);
        }
    }
}

void Animator::WritePose() {
    for (size_t j = 0; j < joints_.size(); ++j) {
        if (!joints_[j]) {
            continue;
        }
        // The flags cover the controller's states together, so a joint used by one state is reset
        // in the others, while a channel no clip animates is left to other code.
        if (ctrl_->jointHasRotation[j]) {
            joints_[j].SetLocalRotation(rot_[j]);
        }
        if (ctrl_->jointHasPosition[j]) {
            joints_[j].SetLocalPosition(pos_[j]);
        }
    }
}

void Animator::Evaluate(float dt) {
    if (!EnsureLoaded()) {
        if (controller.empty() && !warnedEmpty_) {
            warnedEmpty_ = true;
            Log::Warning("Animator on {}: no controller set", Quoted(gameObject().name()));
        }
        return;
    }
    if (!bound_) {
        Rebind();
    }
    // A negative product is cut to 0, so a negative speed halts playback instead of reversing it.
    const float step = firstEvaluate_ ? 0.0f : std::max(0.0f, dt * speed);
    firstEvaluate_ = false;
    stateTime_ += step * ctrl_->states[static_cast<size_t>(state_)].speed;
    if (fading_) {
        if (source_ >= 0) {
            sourceTime_ += step * ctrl_->states[static_cast<size_t>(source_)].speed;
        }
        // The fade runs without the state's own speed: with a step of 0.02 and a state speed of
        // 0.5, the state gains 0.01 s and the fade 0.02 s.
        fadeTime_ += step;
    }
    // After the clocks and before sampling, so a newly entered state is sampled at time 0. A fade
    // begun here has weight 0 and shows the old pose for this frame.
    CheckTransitions();
    SampleState(state_, stateTime_, pos_, rot_);
    if (fading_) {
        if (fadeTime_ >= fadeDuration_) {
            fading_ = false;
        } else {
            if (source_ >= 0) {
                SampleState(source_, sourceTime_, srcPos_, srcRot_);
            }
            // Enter starts a fade only with a duration above 0, so the division holds. At 0.05 s
            // of a 0.2 s fade, w is 0.25: three quarters old pose, one quarter new.
            const float w = fadeTime_ / fadeDuration_;
            for (size_t j = 0; j < pos_.size(); ++j) {
                pos_[j] = Lerp(srcPos_[j], pos_[j], w);
                rot_[j] = Nlerp(srcRot_[j], rot_[j], w);
            }
        }
    }
    WritePose();
}

// ---------------- AnimatorSystem ----------------

void AnimatorSystem::Add(const Animator& a) {
    if (std::find(animators_.begin(), animators_.end(), a.id()) == animators_.end()) {
        // Ids are stored instead of pointers, so a destroyed animator resolves to null in
        // OnAnimate.
        animators_.push_back(a.id());
    }
}

void AnimatorSystem::Remove(const Animator& a) {
    std::erase(animators_, a.id());
}

void AnimatorSystem::OnAnimate(float dt) {
    World* w = World::CurrentOrNull();
    if (w == nullptr) {
        return;
    }
    // By index: an animator's evaluation never enables others, but a removal may shrink the list.
    for (size_t i = 0; i < animators_.size(); ++i) {
        auto* a = static_cast<Animator*>(w->ResolveComponent(animators_[i]));
        // Not before the animator's first active frame: the other components of a skeleton
        // cloned mid-frame (after the frame's starts) have not seen it yet, and what they build on
        // the joints at their start (an enemy's balls) is laid out on the rest pose.
        if (a != nullptr && a->isActiveAndEnabled() && ComponentAccess::Started(*a)) {
            a->Evaluate(dt);
        }
    }
    std::erase_if(animators_, [w](const ComponentId& id) { return w->ResolveComponent(id) == nullptr; });
}

ENGINE_REGISTER_SYSTEM(AnimatorSystem, 500);

} // namespace engine

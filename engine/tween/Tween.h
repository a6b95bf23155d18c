#pragma once
// Tweens: timed interpolations of a node's position, rotation or scale, run by the TweenSystem of
// the current World in frame step 4 (after timed routines, before LateUpdate), by frame time.
//
//   Tween::Move(camera, pos, 2.0f).SetDelay(1.0f).OnComplete(this, &Player::Arrived);
//   Tween::LocalRotateEuler(gun, Vec3(0, 0, 270), 0.2f);   // the shortest way, never a full turn
//
// Timing: a tween's clock starts in the frame that creates it and first advances in the next
// frame, so a 0.5 s tween made in frame F at 60 fps completes in frame F + 30 (delays add to
// that). The start value is read when the delay is over. Each advance writes the eased value; the
// last one writes the exact target, then the completion runs (same frame).
// Several tweens on one node run side by side, in creation order: the later one writes last.
// A tween dies with its target's object: once the object is gone it is dropped and its completion
// never runs. A completion bound to an owner (object or component) is skipped when the owner is
// gone. Completions may start tweens, kill tweens and destroy objects.
#include "engine/math/Math.h"
#include "engine/object/Component.h"
#include "engine/object/GameObject.h"

#include <cstdint>
#include <functional>

namespace engine {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
};

/// Eased value of a progress t in [0, 1] (0 -> 0, 1 -> 1).
float EaseValue(Ease ease, float t);

/// Identity of a tween in its World (index + generation; zero is null).
using TweenId = Handle<struct TweenTag>;

/// A handle to a running tween. Setters on a finished or killed tween do nothing.
class Tweener {
public:
    Tweener() = default;
    explicit Tweener(TweenId id) : id_(id) {}

    /// Seconds to wait before the tween starts moving (set it in the creating frame).
    Tweener& SetDelay(float seconds);
    /// Easing of the progress (default OutQuad).
    Tweener& SetEase(Ease ease);
    /// Runs `fn` when the tween completes (replaces an earlier completion).
    Tweener& OnComplete(std::function<void()> fn);
    /// Runs `fn` on completion only if `owner` still exists then.
    Tweener& OnComplete(GameObject owner, std::function<void()> fn);
    /// Runs `fn` on completion only if the component still exists then.
    template <class T>
    Tweener& OnComplete(Ref<T> owner, std::function<void()> fn) {
        return OnCompleteOwned(owner.id(), std::move(fn));
    }
    /// Calls `(component->*member)()` on completion if the component still exists then.
    template <class C>
    requires std::is_base_of_v<Component, C> Tweener& OnComplete(C* component, void (C::*member)()) {
        const Ref<C> ref(component);
        return OnCompleteOwned(ref.id(), [ref, member]() {
            if (C* c = ref.Get()) {
                (c->*member)();
            }
        });
    }

    /// True while the tween waits or runs.
    bool IsActive() const;
    /// Stops the tween where it is; its completion does not run.
    void Kill();
    TweenId id() const { return id_; }

private:
    Tweener& OnCompleteOwned(ComponentId owner, std::function<void()> fn);
    TweenId id_;
};

/// Makers of tweens on the current World's nodes. A dead target gives a handle that is not active.
class Tween {
public:
    /// World position to `target`.
    static Tweener Move(Transform t, const Vec3& target, float duration);
    /// Local position to `target`.
    static Tweener LocalMove(Transform t, const Vec3& target, float duration);
    /// World rotation to `target` (spherical interpolation, the shorter arc).
    static Tweener Rotate(Transform t, const Quat& target, float duration);
    /// World rotation to Euler angles, each angle the shortest way (never more than a full turn).
    static Tweener RotateEuler(Transform t, const Vec3& eulerDegrees, float duration);
    /// Local rotation to `target` (spherical interpolation, the shorter arc).
    static Tweener LocalRotate(Transform t, const Quat& target, float duration);
    /// Local rotation to Euler angles, each angle the shortest way from the node's current local
    /// Euler angles (270 -> 360 turns +90; never more than a full turn).
    static Tweener LocalRotateEuler(Transform t, const Vec3& eulerDegrees, float duration);
    /// Local scale to `target` (an absolute scale).
    static Tweener ScaleLocal(Transform t, const Vec3& target, float duration);
};

/// Library-wide settings and queries of the current World's tweens.
class Tweens {
public:
    /// Grows the storage up front for that many simultaneous tweens and sequences (storage still
    /// grows past it when needed; it never shrinks).
    static void SetCapacity(int tweens, int sequences);
    static int tweenCapacity();
    static int sequenceCapacity();
    /// Tweens waiting or running.
    static int ActiveCount();
    /// Kills every tween on that node (no completions).
    static int KillOn(Transform t);
    /// Kills every tween (no completions).
    static void KillAll();
};

} // namespace engine

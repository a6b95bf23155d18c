#pragma once
// The storage and the update of a World's tweens (see Tween.h for the rules). One per World,
// advancing in OnAnimate (frame step 4).
#include "engine/object/World.h"
#include "engine/object/WorldSystem.h"
#include "engine/tween/Tween.h"

#include <functional>
#include <vector>

namespace engine {

class TweenSystem : public WorldSystem {
public:
    enum class Kind : uint8_t {
        Move,
        LocalMove,
        Rotate,
        RotateEuler,
        LocalRotate,
        LocalRotateEuler,
        ScaleLocal
    };

    /// A new tween on `target` (its clock starts in the current frame).
    TweenId Create(Kind kind, Transform target, const Vec3& toValue, const Quat& toRotation, float duration);

    void SetDelay(TweenId id, float seconds);
    void SetEase(TweenId id, Ease ease);
    /// Who a completion belongs to: it is skipped when that owner is gone (a null owner never exists).
    struct Owner {
        enum class Kind : uint8_t { None, Object, Component };
        Kind kind = Kind::None;
        ObjectId object;
        ComponentId component;
    };
    void SetCompletion(TweenId id, Owner owner, std::function<void()> fn);
    bool IsActive(TweenId id) const;
    void Kill(TweenId id);
    int KillOn(ObjectId target);
    void KillAll();

    void SetCapacity(int tweens, int sequences);
    int tweenCapacity() const { return tweenCapacity_; }
    int sequenceCapacity() const { return sequenceCapacity_; }
    int activeCount() const { return active_; }

    void OnAnimate(float dt) override;

    static TweenSystem& Of(World& world);

private:
    struct Entry {
        bool started = false; // start value read (the delay is over)
        Kind kind = Kind::Move;
        Ease ease = Ease::OutQuad;
        ObjectId target;
        long long bornFrame = 0;
        double elapsed = 0.0;
        float delay = 0.0f;
        float duration = 0.0f;
        Vec3 fromValue{0.0f};
        Vec3 toValue{0.0f};
        Quat fromRotation{1.0f, 0.0f, 0.0f, 0.0f};
        Quat toRotation{1.0f, 0.0f, 0.0f, 0.0f};
        Owner owner;
        std::function<void()> onComplete;
    };

    Entry* Find(TweenId id);
    const Entry* Find(TweenId id) const;
    void Free(TweenId id);
    void ReadStart(Entry& e) const;
    void Apply(const Entry& e, float eased) const;

    detail::SlotPool<Entry, TweenTag> entries_;
    std::vector<TweenId> order_;     // running tweens in creation order
    std::vector<TweenId> orderNext_; // scratch for compaction
    int active_ = 0;
    int tweenCapacity_ = 0;
    int sequenceCapacity_ = 0;
};

} // namespace engine

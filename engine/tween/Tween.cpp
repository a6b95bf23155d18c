/*
 * Moves, turns and scales transforms over time. The makers pass a kind, a target and a duration
 * through Make to the current World's TweenSystem, which stores an entry and gives back an id; a
 * Tweener looks that id up again for each later call. OnAnimate walks the entries in creation
 * order, reads the start value once the delay is over, writes eased values and then runs the
 * completion. Killing frees an entry at once but leaves its id in the order list, which OnAnimate
 * compacts after its walk.
 */
#include "engine/tween/Tween.h"

#include "engine/object/World.h"
#include "engine/services/Log.h"
#include "engine/tween/TweenSystem.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

namespace {

// Frame times are floats summed in double: 25 x 0.02f falls short of 0.5 by ~1e-8, so compare
// with a margin far below any frame length.
constexpr double kTimeEpsilon = 1e-6;

// Null when no World is current or it has no TweenSystem. Callers then do nothing, or give back
// zero, false or an inactive Tweener.
TweenSystem* CurrentSystem() {
    World* w = World::CurrentOrNull();
    return w != nullptr ? w->GetSystem<TweenSystem>() : nullptr;
}

// Each kind reads either v or q; the makers fill the other with a neutral value.
Tweener Make(TweenSystem::Kind kind, Transform t, const Vec3& v, const Quat& q, float duration) {
    TweenSystem* s = CurrentSystem();
    if (s == nullptr) {
        return Tweener();
    }
    return Tweener(s->Create(kind, t, v, q, duration));
}

} // namespace

float EaseValue(Ease ease, float t) {
    // OnAnimate can pass a progress just below 0, because a delay counts as over up to
    // kTimeEpsilon early. The clamp makes that 0.
    t = Clamp01(t);
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return t * (2.0f - t);
    case Ease::InOutQuad:
        // The second half mirrors the first, and both give 0.5 at the middle. For t = 0.75 it is 1
        // - 0.5 * 0.5 * 0.5 = 0.875.
        return t < 0.5f ? 2.0f * t * t : 1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t) * 0.5f;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic: {
        const float u = 1.0f - t;
        return 1.0f - u * u * u;
    }
    case Ease::InOutCubic: {
        if (t < 0.5f) {
            return 4.0f * t * t * t;
        }
        // u falls from 1 at the middle to 0 at the end: t = 0.75 gives u = 0.5 and a result of 1 -
        // 0.125 * 0.5 = 0.9375.
        const float u = 2.0f - 2.0f * t;
        return 1.0f - u * u * u * 0.5f;
    }
    case Ease::InSine:
        return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine:
        return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine:
        return 0.5f - 0.5f * std::cos(kPi * t);
    }
    // Reached only by a value outside the enum, which is treated as linear.
    return t;
}

// ---------------- Tweener ----------------

Tweener& Tweener::SetDelay(float seconds) {
    // A Tweener holds only an id, looked up in whichever World is current, so use it while the
    // World that made it is current.
    if (TweenSystem* s = CurrentSystem()) {
        s->SetDelay(id_, seconds);
    }
    return *this;
}

Tweener& Tweener::SetEase(Ease ease) {
    if (TweenSystem* s = CurrentSystem()) {
        s->SetEase(id_, ease);
    }
    return *this;
}

Tweener& Tweener::OnComplete(std::function<void()> fn) {
    if (TweenSystem* s = CurrentSystem()) {
        // A default Owner stands for no binding.
        s->SetCompletion(id_, TweenSystem::Owner{}, std::move(fn));
    }
    return *this;
}

Tweener& Tweener::OnComplete(GameObject owner, std::function<void()> fn) {
    if (TweenSystem* s = CurrentSystem()) {
        if (owner.id().IsNull()) {
            // A null owner can never be alive: the completion would be skipped silently.
            Log::Warning("Tween completion bound to a null object: it will never run");
        }
        s->SetCompletion(id_, TweenSystem::Owner{TweenSystem::Owner::Kind::Object, owner.id(), {}},
                         std::move(fn));
    }
    return *this;
}

// The component is kept as an id and resolved only when the tween completes, so no pointer to it
// is held meanwhile.
Tweener& Tweener::OnCompleteOwned(ComponentId owner, std::function<void()> fn) {
    if (TweenSystem* s = CurrentSystem()) {
        if (owner.IsNull()) {
            Log::Warning("Tween completion bound to a null component: it will never run");
        }
        s->SetCompletion(id_, TweenSystem::Owner{TweenSystem::Owner::Kind::Component, {}, owner},
                         std::move(fn));
    }
    return *this;
}

bool Tweener::IsActive() const {
    const TweenSystem* s = CurrentSystem();
    return s != nullptr && s->IsActive(id_);
}

void Tweener::Kill() {
    if (TweenSystem* s = CurrentSystem()) {
        s->Kill(id_);
    }
}

// ---------------- makers ----------------

Tweener Tween::Move(Transform t, const Vec3& target, float duration) {
    return Make(TweenSystem::Kind::Move, t, target, IdentityQuat(), duration);
}
Tweener Tween::LocalMove(Transform t, const Vec3& target, float duration) {
    return Make(TweenSystem::Kind::LocalMove, t, target, IdentityQuat(), duration);
}
Tweener Tween::Rotate(Transform t, const Quat& target, float duration) {
    // Apply writes this target unchanged on the last step, so it is brought to unit length here.
    return Make(TweenSystem::Kind::Rotate, t, Vec3(0.0f), glm::normalize(target), duration);
}
Tweener Tween::RotateEuler(Transform t, const Vec3& eulerDegrees, float duration) {
    return Make(TweenSystem::Kind::RotateEuler, t, eulerDegrees, IdentityQuat(), duration);
}
Tweener Tween::LocalRotate(Transform t, const Quat& target, float duration) {
    return Make(TweenSystem::Kind::LocalRotate, t, Vec3(0.0f), glm::normalize(target), duration);
}
Tweener Tween::LocalRotateEuler(Transform t, const Vec3& eulerDegrees, float duration) {
    return Make(TweenSystem::Kind::LocalRotateEuler, t, eulerDegrees, IdentityQuat(), duration);
}
Tweener Tween::ScaleLocal(Transform t, const Vec3& target, float duration) {
    return Make(TweenSystem::Kind::ScaleLocal, t, target, IdentityQuat(), duration);
}

// ---------------- Tweens ----------------

void Tweens::SetCapacity(int tweens, int sequences) {
    if (TweenSystem* s = CurrentSystem()) {
        s->SetCapacity(tweens, sequences);
    }
}
int Tweens::tweenCapacity() {
    const TweenSystem* s = CurrentSystem();
    return s != nullptr ? s->tweenCapacity() : 0;
}
int Tweens::sequenceCapacity() {
    const TweenSystem* s = CurrentSystem();
    return s != nullptr ? s->sequenceCapacity() : 0;
}
int Tweens::ActiveCount() {
    const TweenSystem* s = CurrentSystem();
    return s != nullptr ? s->activeCount() : 0;
}
int Tweens::KillOn(Transform t) {
    TweenSystem* s = CurrentSystem();
    return s != nullptr ? s->KillOn(t.id()) : 0;
}
void Tweens::KillAll() {
    if (TweenSystem* s = CurrentSystem()) {
        s->KillAll();
    }
}

// ---------------- TweenSystem ----------------

TweenSystem& TweenSystem::Of(World& world) {
    TweenSystem* s = world.GetSystem<TweenSystem>();
    assert(s != nullptr && "TweenSystem is not registered: link the engine with --whole-archive");
    return *s;
}

TweenId TweenSystem::Create(Kind kind, Transform target, const Vec3& toValue, const Quat& toRotation,
                            float duration) {
    World* w = World::CurrentOrNull();
    if (w == nullptr || !target) {
        Log::Warning("A tween cannot start on a destroyed object");
        return TweenId{};
    }
    const TweenId id = entries_.Allocate();
    Entry& e = *entries_.Get(id);
    e.kind = kind;
    e.target = target.id();
    e.bornFrame = w->frameCount();
    // A negative, infinite or NaN duration becomes 0, which makes OnAnimate write the target in
    // the first step after the delay.
    e.duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
    e.toValue = toValue;
    e.toRotation = toRotation;
    // Freed slots are reused, so storage order is not creation order; this list keeps it.
    order_.push_back(id);
    ++active_;
    return id;
}

TweenSystem::Entry* TweenSystem::Find(TweenId id) {
    return entries_.Get(id);
}

const TweenSystem::Entry* TweenSystem::Find(TweenId id) const {
    return entries_.Get(id);
}

// The id must be live, since the entry is used unchecked; callers look it up first. Clearing the
// completion releases what it captured. The id stays in order_, so a walk in progress keeps its
// indices.
void TweenSystem::Free(TweenId id) {
    entries_.Get(id)->onComplete = nullptr;
    entries_.Free(id);
    --active_;
}

void TweenSystem::SetDelay(TweenId id, float seconds) {
    if (Entry* e = Find(id)) {
        e->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
    }
}

void TweenSystem::SetEase(TweenId id, Ease ease) {
    if (Entry* e = Find(id)) {
        e->ease = ease;
    }
}

void TweenSystem::SetCompletion(TweenId id, Owner owner, std::function<void()> fn) {
    if (Entry* e = Find(id)) {
        e->owner = owner;
        e->onComplete = std::move(fn);
    }
}

bool TweenSystem::IsActive(TweenId id) const {
    // A freed id finds nothing, even once its slot holds another tween, because the generation
    // differs.
    return Find(id) != nullptr;
}

void TweenSystem::Kill(TweenId id) {
    if (Find(id) != nullptr) {
        Free(id);
    }
}

int TweenSystem::KillOn(ObjectId target) {
    int killed = 0;
    for (const TweenId& id : order_) {
        Entry* e = Find(id);
        // Ids freed earlier in the frame may still be listed; they find no entry and are not
        // counted again.
        if (e != nullptr && e->target == target) {
            Free(id);
            ++killed;
        }
    }
    return killed;
}

void TweenSystem::KillAll() {
    // The list itself is left for the update to compact: this may run from a completion.
    for (const TweenId& id : order_) {
        if (Find(id) != nullptr) {
            Free(id);
        }
    }
}

void TweenSystem::SetCapacity(int tweens, int sequences) {
    // The reported capacity is the last request, not the storage held: asking for 200 and then 50
    // reports 50 while the room for 200 stays.
    tweenCapacity_ = std::max(0, tweens);
    sequenceCapacity_ = std::max(0, sequences);
    const size_t want = static_cast<size_t>(tweenCapacity_) + 1;
    if (entries_.slotCapacity() < want) {
        entries_.Reserve(want);
    }
    if (order_.capacity() < want) {
        order_.reserve(want);
        orderNext_.reserve(want);
    }
}

// Called once per tween, when its delay ends, so moves made during the delay are part of the start
// value. It fills the same field that Apply reads for that kind.
void TweenSystem::ReadStart(Entry& e) const {
    const Transform t(e.target);
    switch (e.kind) {
    case Kind::Move:
        e.fromValue = t.position();
        break;
    case Kind::LocalMove:
        e.fromValue = t.localPosition();
        break;
    case Kind::Rotate:
        e.fromRotation = t.rotation();
        break;
    case Kind::RotateEuler:
        e.fromValue = t.eulerAngles();
        break;
    case Kind::LocalRotate:
        e.fromRotation = t.localRotation();
        break;
    case Kind::LocalRotateEuler:
        e.fromValue = t.localEulerAngles();
        break;
    case Kind::ScaleLocal:
        e.fromValue = t.localScale();
        break;
    }
}

namespace {
// Each angle moves by its shortest difference, so no angle travels more than half a turn.
Vec3 EulerShortest(const Vec3& from, const Vec3& to, float t) {
    // Going from 350 to 10 degrees, the difference is +20, so halfway gives 360 and the end gives
    // 370, the same direction as 10.
    return Vec3(from.x + DeltaAngle(from.x, to.x) * t, from.y + DeltaAngle(from.y, to.y) * t,
                from.z + DeltaAngle(from.z, to.z) * t);
}
} // namespace

void TweenSystem::Apply(const Entry& e, float eased) const {
    Transform t(e.target);
    // At the end most kinds write the stored target itself, so no rounding from the interpolation
    // remains. The Euler kinds still add the shortest difference to the start angles.
    const bool end = eased >= 1.0f;
    switch (e.kind) {
    case Kind::Move:
        t.SetPosition(end ? e.toValue : Lerp(e.fromValue, e.toValue, eased));
        break;
    case Kind::LocalMove:
        t.SetLocalPosition(end ? e.toValue : Lerp(e.fromValue, e.toValue, eased));
        break;
    case Kind::Rotate:
        t.SetRotation(end ? e.toRotation : Slerp(e.fromRotation, e.toRotation, eased));
        break;
    case Kind::RotateEuler:
        t.SetEulerAngles(EulerShortest(e.fromValue, e.toValue, end ? 1.0f : eased));
        break;
    case Kind::LocalRotate:
        t.SetLocalRotation(end ? e.toRotation : Slerp(e.fromRotation, e.toRotation, eased));
        break;
    case Kind::LocalRotateEuler:
        t.SetLocalEulerAngles(EulerShortest(e.fromValue, e.toValue, end ? 1.0f : eased));
        break;
    case Kind::ScaleLocal:
        t.SetLocalScale(end ? e.toValue : Lerp(e.fromValue, e.toValue, eased));
        break;
    }
}

void TweenSystem::OnAnimate(float dt) {
    World* w = World::CurrentOrNull();
    if (w == nullptr || order_.empty()) {
        return;
    }
    const long long frame = w->frameCount();
    // Tweens made by completions during this walk are appended and wait for the next frame.
    const size_t n = order_.size();
    // Completions may create tweens, which can grow order_ and the entry storage. The walk
    // therefore goes by index and finds each entry afresh.
    for (size_t i = 0; i < n; ++i) {
        const TweenId id = order_[i];
        Entry* e = Find(id);
        // Skips killed tweens and those created this frame, whose clock starts with the next one.
        if (e == nullptr || e->bornFrame == frame) {
            continue;
        }
        if (!w->IsAlive(e->target)) {
            Free(id); // dies with its object: no completion
            continue;
        }
        e->elapsed += dt;
        // Time keeps adding up through the delay, so whatever a frame overshoots it by counts
        // towards the movement.
        if (e->elapsed + kTimeEpsilon < e->delay) {
            continue;
        }
        if (!e->started) {
            ReadStart(*e);
            e->started = true;
        }
        const double run = e->elapsed - e->delay;
        // The duration test comes first so that a zero duration is never used as a divisor below.
        const bool done = e->duration <= 0.0f || run + kTimeEpsilon >= e->duration;
        // With a delay of 1 s, a duration of 2 s and 1.5 s elapsed, run is 0.5 and progress 0.25,
        // which OutQuad eases to 0.25 * 1.75 = 0.4375.
        Apply(*e, done ? 1.0f : EaseValue(e->ease, static_cast<float>(run / e->duration)));
        if (!done) {
            continue;
        }
        // Free first, so the completion sees the tween finished and may reuse the slot.
        std::function<void()> fn = std::move(e->onComplete);
        // Copied before Free, because the entry must not be read once its slot is released.
        const Owner owner = e->owner;
        Free(id);
        if (!fn) {
            continue;
        }
        // Owners are checked only now, after the last value is written: a lost owner cancels the
        // callback, not the movement.
        if (owner.kind == Owner::Kind::Object && (owner.object.IsNull() || !w->IsAlive(owner.object))) {
            continue;
        }
        if (owner.kind == Owner::Kind::Component && w->ResolveComponent(owner.component) == nullptr) {
            continue;
        }
        // May create or kill tweens, so e must not be used after this call.
        fn();
    }
    // Drops the freed ids while keeping creation order, including tweens added during the walk.
    // Doing it after the loop keeps the indices valid, and swapping the two lists reuses their
    // storage from frame to frame.
    orderNext_.clear();
    for (const TweenId& id : order_) {
        if (Find(id) != nullptr) {
            orderNext_.push_back(id);
        }
    }
    order_.swap(orderNext_);
}

// GetSystem depends on this registration; without it the makers give back inactive Tweeners and
// the assert in Of fails.
ENGINE_REGISTER_SYSTEM(TweenSystem, 400);

} // namespace engine

/*
 * Spreads the making of enemy ball bodies over the time before a level starts. Defer queues a body
 * on its LevelBase together with the pose it had, LevelBase::Update makes a few through MakeSome,
 * and OnStartLevel makes the rest through MakeAll. The queue and the position in it live on the
 * level.
 */
#include "game/levels/LevelStart.h"

#include "game/core/UpCalls.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/levels/LevelBase.h"

#include <limits>

namespace Mgr {

namespace {
// Swaps the nodes' placements with the ones in `pose` (the local values as they are: what was read
// is written back as it was).
void SwapPose(std::vector<WaitingBody::Node>& pose) {
    // Each call leaves the replaced values in `pose`, so a second call undoes the first. Nodes
    // that no longer exist are skipped.
    for (WaitingBody::Node& n : pose) {
        const engine::Transform t(n.id);
        if (!t) {
            continue;
        }
        const WaitingBody::Node now{n.id, t.localPosition(), t.localRotation(), t.localScale()};
        t.SetLocalPosition(n.position);
        t.SetLocalRotation(n.rotation);
        t.SetLocalScale(n.scale);
        n = now;
    }
}
} // namespace

using Vantrok::GameLogic::EnemyBallBody;
using Vantrok::GameLogic::Level::LevelBase;

// True means the body is queued and will be made later; false means it has no level above it or
// the level has started, and the caller has to make it now.
bool LevelStart::Defer(EnemyBallBody& body) {
    for (engine::Transform t = body.transform(); t; t = t.parent()) {
        if (LevelBase* level = t.gameObject().GetComponent<LevelBase>()) {
            if (level->started) {
                return false;
            }
            Mgr::WaitingBody waiting;
            waiting.body = engine::Ref<EnemyBallBody>(&body);
            // Saves the whole chain up to the topmost parent, since a joint's place in the world
            // depends on every local placement above it.
            for (engine::Transform n = body.transJoint; n; n = n.parent()) {
                waiting.pose.push_back({n.id(), n.localPosition(), n.localRotation(), n.localScale()});
            }
            level->waitingBodies.push_back(std::move(waiting));
            return true;
        }
    }
    return false;
}

void LevelStart::MakeSome(LevelBase& level, int balls) {
    int made = 0;
    // The budget is checked before each body and a body is never split: with 20 balls allowed and
    // bodies of 15, two are made, 30 balls in all. Bodies destroyed while waiting cost nothing.
    while (made < balls && level.nextWaiting < level.waitingBodies.size()) {
        WaitingBody& waiting = level.waitingBodies[level.nextWaiting++];
        if (EnemyBallBody* body = waiting.body.Get()) {
            SwapPose(waiting.pose); // the pose it started in
            body->GenerateBody();
            SwapPose(waiting.pose); // and the one it has now
            made += body->allBallCount;
        }
    }
    // Emptying the list and resetting the index together keeps them matched, so a body queued
    // later is found at 0.
    if (level.nextWaiting >= level.waitingBodies.size()) {
        level.waitingBodies.clear();
        level.waitingBodies.shrink_to_fit();
        level.nextWaiting = 0;
    }
}

void LevelStart::MakeAll(LevelBase& level) {
    MakeSome(level, std::numeric_limits<int>::max());
}

namespace {
// A level's start as the enemies call it (game/core/UpCalls.h).
const bool g_answersLevelStart =
    (LevelStartCalls::Answer({.deferBody =
                                  [](engine::Component& body) {
                                      auto* b = dynamic_cast<EnemyBallBody*>(&body);
                                      // A component of another type is answered like a body that
                                      // was not deferred.
                                      return b != nullptr && LevelStart::Defer(*b);
                                  }}),
     true);
} // namespace

} // namespace Mgr

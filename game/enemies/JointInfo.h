#pragma once
// One joint of an enemy that carries a ball body, as edited in the enemy's prefab or scene.
#include "game/core/Enums.h"

#include "engine/object/Component.h"

namespace Vantrok::GameLogic {

class Enemey;

struct JointInfo {
    CharacterJoint characterJoint = CharacterJoint::None;
    /// The skeleton joint node the body is built on.
    engine::Transform transJoint;
    /// Rings of the ring layouts.
    int ringCount = 0;
    /// Balls of the line and row layouts.
    int ballCount = 0;
    EnemyDisperseState disperseState = EnemyDisperseState::None;
    /// Seconds before this joint's balls are released when the whole enemy falls apart.
    float disperseTimer = 0.0f;

    void Fields(engine::FieldVisitor& v) {
        v.Enum("characterJoint", characterJoint, kCharacterJointNames);
        v.Field("transJoint", transJoint);
        v.Field("ringCount", ringCount);
        v.Field("ballCount", ballCount);
        v.Enum("disperseState", disperseState, kEnemyDisperseStateNames);
        v.Field("disperseTimer", disperseTimer);
    }
};

/// A body's link to the record it was made from: the enemy and the record's index in its
/// `jointInfos`. Records live in a vector that the scene may resize, so no pointer is kept.
struct JointInfoRef {
    engine::Ref<Enemey> enemy;
    int index = -1;
    /// The record, or null when the enemy is gone or the index is out of range.
    JointInfo* Get() const;
    JointInfo* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
};

} // namespace Vantrok::GameLogic

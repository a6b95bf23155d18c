#pragma once
// One skeleton joint's balls. The enemy adds and fills the body at its start-up; on its first
// active frame the body lays out its balls (GenerateCircleHelper) by its joint kind. Afterwards
// balls only leave it: RemoveBall applies the body's dispersal rule and asks the enemy to
// re-evaluate; DelayDisperseBall releases every remaining ball when the whole enemy falls apart.
#include "game/core/Enums.h"
#include "game/enemies/JointInfo.h"

#include "engine/object/Component.h"
#include "engine/time/Routine.h"

#include <string>
#include <vector>

namespace Vantrok::GameLogic {

class Enemey;

class EnemyBallBody : public engine::Component {
public:
    /// Above these a record is taken for bad data rather than a tall or long body (the shipped
    /// levels use at most 8 rings and 8 balls a joint; a level's balls stay what the game can
    /// play at its frame rate).
    static constexpr int kMaxRingCount = 360;
    static constexpr int kMaxBallCount = 200;

    ENGINE_COMPONENT(EnemyBallBody)
public:
    CharacterJoint characterJoint = CharacterJoint::None;
    EnemyDisperseState disperseState = EnemyDisperseState::None;
    engine::Transform transJoint;
    int ringCount = 0;
    int ballCount = 0;
    /// The live balls in creation order (the head ball is not among them).
    std::vector<engine::GameObject> listBallSript;
    ColorEeum enemyColor = ColorEeum::Red;
    engine::Ref<Enemey> enemyGo;
    JointInfoRef jointInfo;
    /// Size of listBallSript right after generation; never changed afterwards.
    int allBallCount = 0;

    void Fields(engine::FieldVisitor& v) override;

    /// Appends `go` unless the list holds it already.
    void SetBall(engine::GameObject go);
    /// Takes `go` out of the list, applies the dispersal rule and has the enemy re-evaluate.
    void RemoveBall(engine::GameObject go);
    /// Takes `go` out of the list, nothing else.
    void Remove(engine::GameObject go);
    /// After `timer` seconds releases every remaining ball, last index first, each with its own
    /// wait of 0.505 - 0.01 * index seconds. The caller runs the routine (the enemy does).
    engine::Routine DelayDisperseBall(float timer);

    /// "enemy \"<name>\" record <i> (<kind>)": names the body in reports of bad data.
    std::string Describe() const;
    /// Set when a ball template could not be cloned: the rest of this body is not generated.
    bool generationFailed = false;

    /// What every ball of one generation run shares, looked up once instead of once per ball
    /// (a body makes up to a few hundred). Emptied when the run ends; never saved or cloned.
    struct GenerationCache {
        engine::GameObject ballTemplate; // set after the first ball cloned from it
        engine::Transform holder;        // the joint's ball holder
        int layer = -1;                  // "EnemyBody"
    };
    GenerationCache generationCache;

    /// Lays out the body's balls by its joint kind (at its start, or when its level gets to it:
    /// game/levels/LevelStart.h).
    void GenerateBody();

protected:
    void Start() override;

private:
    static engine::Routine DelayDisperse(engine::Ref<EnemyBallBody> body, float timer);
};

} // namespace Vantrok::GameLogic

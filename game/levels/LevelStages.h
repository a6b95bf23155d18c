#pragma once
// The stage scripts. There are two kinds: an enemy stage (registers the enemies placed under it
// and sets the first walking; when finished it moves the player on to `nextStartPost`) and a
// finishing stage (wins the level as soon as it starts). The fifteen named classes exist because
// the level templates name them; each kind's behaviour is written once.
#include "game/levels/LevelStageBase.h"

#include "engine/object/GameObject.h"

namespace Vantrok::GameLogic::Level {

class EnemyStage : public LevelStageBase {
public:
    engine::Transform nextStartPost;
    void Fields(engine::FieldVisitor& v) override { v.Field("nextStartPost", nextStartPost); }
    void OnStartStage() override;
    void OnFinishedStage() override;
};

class FinishingStage : public LevelStageBase {
public:
    void OnStartStage() override;
    void OnFinishedStage() override {}
};

/// A finishing stage that declares (and never reads) `nextStartPost`.
class FinishingStageWithPost : public FinishingStage {
public:
    engine::Transform nextStartPost;
    void Fields(engine::FieldVisitor& v) override { v.Field("nextStartPost", nextStartPost); }
};

#define PRISMGUN_STAGE(Name, Kind)                                                                           \
    class Name : public Kind {                                                                               \
        ENGINE_COMPONENT(Name)                                                                               \
    };
PRISMGUN_STAGE(Level_1_Stage_1, EnemyStage)
PRISMGUN_STAGE(Level_1_Stage_2, EnemyStage)
PRISMGUN_STAGE(Level_1_Stage_3, FinishingStage)
PRISMGUN_STAGE(Level_2_Stage_1, EnemyStage)
PRISMGUN_STAGE(Level_2_Stage_2, EnemyStage)
PRISMGUN_STAGE(Level_2_Stage_3, FinishingStageWithPost)
PRISMGUN_STAGE(Level_3_Stage_1, EnemyStage)
PRISMGUN_STAGE(Level_3_Stage_2, EnemyStage)
PRISMGUN_STAGE(Level_3_Stage_3, FinishingStageWithPost)
PRISMGUN_STAGE(Level_4_Stage_1, EnemyStage)
PRISMGUN_STAGE(Level_4_Stage_2, EnemyStage)
PRISMGUN_STAGE(Level_4_Stage_3, FinishingStageWithPost)
PRISMGUN_STAGE(Level_5_Stage_1, EnemyStage)
PRISMGUN_STAGE(Level_5_Stage_2, EnemyStage)
PRISMGUN_STAGE(Level_5_Stage_3, FinishingStageWithPost)
#undef PRISMGUN_STAGE

} // namespace Vantrok::GameLogic::Level

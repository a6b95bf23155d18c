// The enemy manager: registration, the target choice, stopping and clearing.
#include "game/enemies/EnemyMgr.h"
#include "tests/game/enemies/ShotFixture.h"

namespace shot_test {
namespace {

using engine::Vec3;
using Vantrok::GameLogic::Enemey;

class EnemyMgrTest : public ShotTest {
protected:
    // The player stands at (0, 1, -10); enemies are put at these distances along +Z.
    std::vector<Enemey*> EnemiesAt(const std::vector<float>& distances) {
        std::vector<Enemey*> out;
        for (size_t i = 0; i < distances.size(); ++i) {
            const float side = i % 2 == 0 ? 1.0f : -1.0f;
            // Same distance whatever the side: the enemy's node is at (side * 0, 1, ...) rotated.
            out.push_back(MakeEnemy("E" + std::to_string(i), Vec3(0, 1, -10 + side * distances[i]),
                                    ColorEeum::Red, {{CharacterJoint::Neck, 0, 1}}));
            Mgr::EnemyMgr::Instance().SetEnemey(out.back());
        }
        Frames(1);
        return out;
    }
};

TEST_F(EnemyMgrTest, TheNearestEnemyBecomesTheTargetTiesToTheLaterOne) {
    struct Case {
        std::vector<float> distances;
        size_t target;
    };
    const Case cases[] = {{{5, 3, 4}, 1}, {{3, 3}, 1}, {{4, 2, 2}, 2}, {{2, 6, 9, 5}, 0}, {{7}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("case with target " + std::to_string(c.target));
        Mgr::EnemyMgr::Instance().ClearEenemy();
        std::vector<Enemey*> es = EnemiesAt(c.distances);
        EXPECT_EQ(Mgr::EnemyMgr::Instance().GetClosetEnemy(), es[c.target]);
        for (size_t i = 0; i < es.size(); ++i) {
            EXPECT_EQ(Move(es[i])->isMove, i == c.target) << "enemy " << i;
        }
        for (Enemey* e : es) {
            engine::Destroy(e->gameObject());
        }
        Frames(1);
    }
    Mgr::EnemyMgr::Instance().ClearEenemy();
    EXPECT_EQ(Mgr::EnemyMgr::Instance().GetClosetEnemy(), nullptr);
}

TEST_F(EnemyMgrTest, RegisteringTwiceKeepsOneEntryAndStopHaltsEveryEnemy) {
    std::vector<Enemey*> es = EnemiesAt({2, 3});
    Mgr::EnemyMgr::Instance().SetEnemey(es[0]);
    EXPECT_EQ(Mgr::EnemyMgr::Instance().enemies.size(), 2u);
    for (Enemey* e : es) {
        e->enemyAnimation->Move();
    }
    Mgr::EnemyMgr::Instance().EnemeyStop();
    for (Enemey* e : es) {
        EXPECT_FALSE(Move(e)->isMove);
        EXPECT_FALSE(e->transform()
                         .Find("Character Controller")
                         .gameObject()
                         .GetComponent<engine::BoxCollider>()
                         ->enabled());
    }
    // Clearing forgets the enemies but leaves them as they are.
    Mgr::EnemyMgr::Instance().ClearEenemy();
    EXPECT_TRUE(Mgr::EnemyMgr::Instance().enemies.empty());
    EXPECT_TRUE(es[0]->gameObject());
}

TEST_F(EnemyMgrTest, EachDeathSchedulesItsOwnTargetingPassAndAnUnlistedRemovalChangesNothing) {
    std::vector<Enemey*> es = EnemiesAt({2, 3, 4});
    Mgr::EnemyMgr::Instance().RemoveEnemy(es[0]);
    Frames(30);
    Mgr::EnemyMgr::Instance().RemoveEnemy(es[0]); // no longer listed
    EXPECT_TRUE(es[0]->gameObject());
    Mgr::EnemyMgr::Instance().RemoveEnemy(es[1]);
    EXPECT_EQ(Mgr::EnemyMgr::Instance().enemies.size(), 1u);
    Frames(152); // 3.03 s after the first removal: its pass makes the remaining enemy walk
    EXPECT_TRUE(Move(es[2])->isMove);
    Move(es[2])->isMove = false;
    Frames(30); // the second pass, 3 s after the second removal
    EXPECT_TRUE(Move(es[2])->isMove);
}

} // namespace
} // namespace shot_test

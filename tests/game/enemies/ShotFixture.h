/*
 * Gives the enemy tests their starting state and a way to reach the parts of an enemy. SetUp
 * builds the rig anew for each test; a test then makes an enemy, runs a frame or two so that its
 * bodies exist, and only then looks them up by joint kind. Bodies are found through the enemy's
 * own list, the walking component through the node path that both kinds of enemy share. The log is
 * captured for the fixture's whole life, so a test clears it just before the step whose messages
 * it checks.
 */
#pragma once
// A World with the game's player rig (red barrel current) and enemies made two ways: the real
// enemy prefab, or a small enemy built in code with the records a test names, laid out as the
// prefab is ("Character Controller" > "Animation Controller", joints below).
#include "game/core/Enums.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyMove.h"
#include "game/enemies/EnemyPlayAnimation.h"
#include "game/enemies/JointInfo.h"
#include "game/player/Player.h"

#include "engine/object/World.h"
#include "engine/physics/Physics.h"
#include "engine/resources/Resources.h"
#include "engine/services/Haptics.h"
#include "tests/support/FreshSingletons.h"
#include "tests/support/GameRig.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shot_test {

// The fields are given in order: {Hip_L, 3, 0, 0.5f} asks for three rings, no separate ball count
// and a 0.5 s dispersal delay. With the kind alone, the joint asks for neither rings nor balls.
struct Record {
    CharacterJoint kind;
    int rings = 0;
    int balls = 0;
    float timer = 0.0f;
    std::string jointName = {}; // default: the kind's name
};

class ShotTest : public testing_support::SingletonTest {
protected:
    void SetUp() override {
        SingletonTest::SetUp();
        engine::Haptics::ResetCounters();
        rig = testing_support::BuildGameRig();
        Frames(1);
        rig.Player()->StartWeapon(ColorEeum::Red);
    }

    /// An enemy built in code; its bodies generate on the next frame.
    Vantrok::GameLogic::Enemey* MakeEnemy(const std::string& name, const engine::Vec3& pos, ColorEeum color,
                                          const std::vector<Record>& records) {
        engine::GameObject root = world.CreateObject(name);
        // Kept inactive until the joint records are complete and switched on at the end, so that
        // the components do not start on a half-built enemy.
        root.SetActive(false);
        root.transform().SetPosition(pos);
        auto* enemy = root.AddComponent<Vantrok::GameLogic::Enemey>();
        enemy->colorEeum = color;
        engine::GameObject cc = world.CreateObject("Character Controller", root.transform());
        // The walk steps away from the player, read in this node's own axes; the half turn makes
        // that step lead towards the player.
        cc.transform().SetLocalEulerAngles(engine::Vec3(0, 180, 0));
        cc.SetTag("Enemy");
        cc.AddComponent<Vantrok::GameLogic::EnemyMove>();
        cc.AddComponent<engine::BoxCollider>()->isTrigger = true;
        engine::GameObject ac = world.CreateObject("Animation Controller", cc.transform());
        auto* anim = ac.AddComponent<Vantrok::GameLogic::EnemyPlayAnimation>();
        anim->enemey = engine::Ref<Vantrok::GameLogic::Enemey>(enemy);
        float y = 1.0f;
        for (const Record& r : records) {
            const std::string jn =
                r.jointName.empty() ? kCharacterJointNames[static_cast<size_t>(r.kind)] : r.jointName;
            engine::GameObject joint = world.CreateObject(jn, ac.transform());
            joint.transform().SetLocalPosition(engine::Vec3(0, y, 0));
            y += 0.01f;
            Vantrok::GameLogic::JointInfo info;
            info.characterJoint = r.kind;
            info.transJoint = joint.transform();
            info.ringCount = r.rings;
            info.ballCount = r.balls;
            info.disperseTimer = r.timer;
            enemy->jointInfos.push_back(info);
        }
        root.SetActive(true);
        return enemy;
    }

    /// The real enemy prefab, cloned at `pos` with `color`; bodies generate on the next frames.
    Vantrok::GameLogic::Enemey* PrefabEnemy(const std::string& name, const engine::Vec3& pos,
                                            ColorEeum color) {
        engine::GameObject tmpl = engine::Resources::LoadTemplate("Prefabs/Enemies/Enemy");
        EXPECT_TRUE(tmpl) << "the enemy prefab must load";
        if (!tmpl) {
            return nullptr;
        }
        // The colour goes on the template, so the clone has it from the start. Each call sets it
        // again, so a colour left by an earlier call does not carry over.
        tmpl.GetComponent<Vantrok::GameLogic::Enemey>()->colorEeum = color;
        engine::GameObject go = engine::Instantiate(tmpl);
        go.SetName(name);
        go.transform().SetPosition(pos);
        return go.GetComponent<Vantrok::GameLogic::Enemey>();
    }

    // Returns the first body of that kind, or null when there is none, which is also the answer
    // before the bodies have been generated.
    static Vantrok::GameLogic::EnemyBallBody* Body(Vantrok::GameLogic::Enemey* e, CharacterJoint kind) {
        for (auto& ref : e->generateBallBodies) {
            if (auto* b = ref.Get(); b != nullptr && b->characterJoint == kind) {
                return b;
            }
        }
        return nullptr;
    }
    static Vantrok::GameLogic::EnemyMove* Move(Vantrok::GameLogic::Enemey* e) {
        return e->transform()
            .Find("Character Controller")
            .gameObject()
            .GetComponent<Vantrok::GameLogic::EnemyMove>();
    }

    testing_support::GameRig rig;
    testing_support::LogCapture log;
};

} // namespace shot_test

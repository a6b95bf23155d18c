/*
 * Prepares tests that run on the repository's assets and reads enemy balls back in two ways, from
 * the live scene by enemy name and from a dumped JSON tree.
 */
#include "tests/support/ShotRange.h"

#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "tests/support/FreshSingletons.h"

#include "engine/resources/Resources.h"
#include "tests/support/TempAssets.h"

namespace testing_support {

void RepoAssetsTest::SetUp() {
    previousRoot_ = engine::Resources::Root();
    engine::Resources::SetRoot(RepoAssets());
    ResetSingletons(true);
}

// Undoes SetUp in reverse order: the singletons are emptied while the repository's root is still
// set, and then the saved root returns.
void RepoAssetsTest::TearDown() {
    ResetSingletons();
    engine::Resources::SetRoot(previousRoot_);
}

std::vector<engine::Vec3> FrontSpineBalls(const std::string& enemyName) {
    std::vector<engine::Vec3> out;
    engine::GameObject enemy = engine::GameObject::Find(enemyName);
    auto* e = enemy ? enemy.GetComponent<Vantrok::GameLogic::Enemey>() : nullptr;
    if (e == nullptr) {
        ADD_FAILURE() << "no enemy " << enemyName;
        return out;
    }
    for (auto& ref : e->generateBallBodies) {
        const auto* body = ref.Get();
        if (body == nullptr || body->characterJoint != CharacterJoint::Spine) {
            continue;
        }
        // The spine joint's depth splits front from back: with the joint at z = 5, balls at 4.6
        // and 5.0 are kept and one at 5.3 is left out.
        const float middle = body->transJoint.position().z;
        for (const engine::GameObject& ball : body->listBallSript) {
            if (ball.transform().position().z <= middle) {
                out.push_back(ball.transform().position());
            }
        }
    }
    return out;
}

// Adds up this node's own bodies and then its children, recursively. Anything but an object counts
// as 0. An EnemyBallBody entry must have its fields and listBallSript, since the lookup on a const
// value can't add a missing key.
int HeldBalls(const nlohmann::json& node) {
    if (!node.is_object()) {
        return 0;
    }
    int n = 0;
    for (const nlohmann::json& c : node.value("components", nlohmann::json::array())) {
        if (c.value("type", "") == "EnemyBallBody") {
            n += static_cast<int>(c["fields"]["listBallSript"].size());
        }
    }
    for (const nlohmann::json& k : node.value("children", nlohmann::json::array())) {
        n += HeldBalls(k);
    }
    return n;
}

} // namespace testing_support

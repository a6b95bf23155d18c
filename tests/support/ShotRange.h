#pragma once
// The shot test range ("ShotTest": a red gun, a red enemy and a blue one standing still) for tests
// that drive it headless on the repository's assets and read the enemies back.
#include "engine/math/Math.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

/// Points the resources at the repository's assets and empties the process-wide managers and the
/// analytics for each test, restoring the previous root after.
class RepoAssetsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::filesystem::path previousRoot_;
};

/// Where the balls of the named enemy's spine body that face the camera (-z) are, in creation
/// order. Adds a failure when there is no such enemy.
std::vector<engine::Vec3> FrontSpineBalls(const std::string& enemyName);

/// Balls still held by the bodies (EnemyBallBody listBallSript) of a dumped subtree.
int HeldBalls(const nlohmann::json& dumpedTree);

} // namespace testing_support

#pragma once
// A fresh World per test, with a component that records its lifecycle callbacks.
#include "engine/object/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testing_support {

class WorldTest : public ::testing::Test {
protected:
    /// Runs n frames of dt seconds.
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) {
            world.Frame(dt);
        }
    }
    engine::World world;
};

} // namespace testing_support

// Ball shadows: contact blobs under balls that touch the ground, a few pooled blobs under a body
// standing over it, none for balls high up or under the ground.
#include <gtest/gtest.h>

#include "engine/render/BlobShadows.h"

namespace engine {
namespace {

const glm::vec3 kStraightDown{0, -1, 0};

TEST(BlobShadowsTest, EachBallGetsAContactBlobOnlyNearTheGround) {
    struct Case {
        const char* what;
        float lowestPoint; // of a ball of radius 0.1, above the ground
        bool contact;
    } cases[] = {
        {"resting on the ground", 0.0f, true},      {"a hand's breadth up", 0.1f, true},
        {"above the contact height", 0.35f, false}, {"sunk halfway in", -0.05f, true},
        {"wholly under the ground", -0.25f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BlobShadow> out;
        GatherBallShadows({{{2, c.lowestPoint + 0.1f, 3}, 0.1f, {1, 0, 0, 1}}}, Environment{}, kStraightDown,
                          out);
        const auto contact =
            std::find_if(out.begin(), out.end(), [](const BlobShadow& b) { return b.radius < 0.25f; });
        EXPECT_EQ(contact != out.end(), c.contact);
        if (contact != out.end()) {
            EXPECT_EQ(contact->groundXZ, glm::vec2(2, 3));
            EXPECT_GT(contact->strength, 0.0f);
        }
    }
}

TEST(BlobShadowsTest, ContactBlobsFadeWithHeightAndFollowTheGroundHeight) {
    Environment raised;
    raised.groundHeight = 1.0f;
    std::vector<BlobShadow> low, high, onRaised;
    GatherBallShadows({{{0, 0.1f, 0}, 0.1f, {1, 1, 1, 1}}}, Environment{}, kStraightDown, low);
    GatherBallShadows({{{0, 0.3f, 0}, 0.1f, {1, 1, 1, 1}}}, Environment{}, kStraightDown, high);
    GatherBallShadows({{{0, 1.1f, 0}, 0.1f, {1, 1, 1, 1}}}, raised, kStraightDown, onRaised);
    ASSERT_FALSE(low.empty());
    ASSERT_FALSE(high.empty());
    ASSERT_FALSE(onRaised.empty());
    EXPECT_GT(low.front().strength, high.front().strength);
    EXPECT_FLOAT_EQ(onRaised.front().strength, low.front().strength);
}

TEST(BlobShadowsTest, ABodyOverTheGroundPoolsIntoAFewPatchesAwayFromTheLight) {
    // A column of 200 balls from 0.5 m to 1.5 m, like a torso: no contact blobs, a few patch blobs.
    std::vector<BallInstance> body;
    for (int i = 0; i < 200; ++i)
        body.push_back({{0.05f * (i % 3), 0.5f + 0.005f * i, 0.05f * (i % 2)}, 0.02f, {1, 1, 1, 1}});
    std::vector<BlobShadow> down, slanted;
    GatherBallShadows(body, Environment{}, kStraightDown, down);
    GatherBallShadows(body, Environment{}, glm::vec3(0, -1, 1), slanted);
    ASSERT_FALSE(down.empty());
    EXPECT_LE(down.size(), 6u) << "pooled, not one blob a ball";
    float strongest = 0.0f;
    for (const BlobShadow& b : down) {
        EXPECT_LT(glm::length(b.groundXZ - glm::vec2(0.05f, 0.025f)), 0.3f) << "under the body";
        strongest = std::max(strongest, b.strength);
    }
    EXPECT_GT(strongest, 0.2f);
    // A light travelling towards +Z throws the pooled shadow that way.
    float meanZ = 0.0f;
    for (const BlobShadow& b : slanted)
        meanZ += b.groundXZ.y / static_cast<float>(slanted.size());
    EXPECT_GT(meanZ, 0.2f);
    // A lone ball high up leaves at most a faint patch, nothing near dark.
    std::vector<BlobShadow> lone;
    GatherBallShadows({{{0, 1.5f, 0}, 0.02f, {1, 1, 1, 1}}}, Environment{}, kStraightDown, lone);
    EXPECT_TRUE(lone.empty());
}

TEST(BlobShadowsTest, BadBallsAreSkipped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<BlobShadow> out;
    GatherBallShadows({{{nan, 0.1f, 0}, 0.1f, {1, 1, 1, 1}},
                       {{0, 0.1f, 0}, 0.0f, {1, 1, 1, 1}},
                       {{0, 0.1f, 0}, -1.0f, {1, 1, 1, 1}}},
                      Environment{}, kStraightDown, out);
    EXPECT_TRUE(out.empty());
}

} // namespace
} // namespace engine

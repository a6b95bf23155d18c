/*
 * Checks when a frame may be skipped because it would look like the one before. The gate remembers
 * the last picture and its size, given through Drawn (the caller keeps the list) or Take (the
 * lists are exchanged), and NeedsDraw compares a new list with that memory. An optional flag
 * leaves the moving scene out of the comparison, and Invalidate forces a draw even of an equal
 * picture. The tests build equal lists afresh from one helper and then alter single values.
 */
#include "engine/render/RedrawGate.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using engine::RenderList;

// Holds at least one of each kind of item the cases alter. The order of `ui` matters: the cases
// read entry 0 as a rect and entry 1 as a text, and std::get throws on the wrong kind.
RenderList Screen() {
    RenderList list;
    list.balls.push_back({{0.0f, 1.0f, 5.0f}, 0.04f, {1.0f, 0.0f, 0.0f, 1.0f}});
    list.balls.push_back({{0.1f, 1.0f, 5.0f}, 0.04f, {0.0f, 0.0f, 1.0f, 1.0f}});
    list.particles.push_back({});
    list.shadows.push_back({});
    list.meshes.push_back({});
    engine::UiRect panel;
    panel.size = {400.0f, 300.0f};
    list.ui.push_back(panel);
    engine::UiText line;
    line.text = "Tap to start";
    list.ui.push_back(line);
    return list;
}

TEST(RedrawGateTest, TheSamePictureIsSkippedAndEveryChangeOfItIsDrawn) {
    struct Case {
        const char* what;
        std::function<void(RenderList&)> change;
    };
    // Each case alters one thing, so a failure names the part of the list that the comparison
    // misses. The swapped UI keeps the same items, which shows that their order counts too.
    const std::vector<Case> cases = {
        {"a ball moved a hair", [](RenderList& l) { l.balls[1].center.x += 1e-4f; }},
        {"a ball gone", [](RenderList& l) { l.balls.pop_back(); }},
        {"a particle moved", [](RenderList& l) { l.particles[0].position.y += 0.01f; }},
        {"a particle faded", [](RenderList& l) { l.particles[0].color.w = 0.5f; }},
        {"a hover tint", [](RenderList& l) { std::get<engine::UiRect>(l.ui[0]).color.x = 0.9f; }},
        {"a text changed", [](RenderList& l) { std::get<engine::UiText>(l.ui[1]).text = "Tap to go"; }},
        {"a panel over it", [](RenderList& l) { l.ui.push_back(engine::UiRect{}); }},
        {"the UI in another order", [](RenderList& l) { std::swap(l.ui[0], l.ui[1]); }},
        {"the camera turned", [](RenderList& l) { l.camera.rotation.y = 0.01f; }},
        {"a mesh moved", [](RenderList& l) { l.meshes[0].model[3][0] = 1.0f; }},
        {"a face shown", [](RenderList& l) { l.meshes[0].face = engine::SurfaceMaterial{}; }},
        {"a shadow grew", [](RenderList& l) { l.shadows[0].radius = 0.4f; }},
        {"the fog", [](RenderList& l) { l.environment.fogEnd = 100.0f; }},
        {"the light", [](RenderList& l) { l.light.intensity = 0.5f; }},
        {"the sky", [](RenderList& l) { l.skyColor.z = 0.5f; }},
    };
    const glm::ivec2 size(1280, 720);
    for (const Case& c : cases) {
        // A new gate for each case has no remembered picture, so its first frame must be drawn.
        engine::RedrawGate gate;
        const RenderList drawn = Screen();
        EXPECT_TRUE(gate.NeedsDraw(drawn, size)) << "the first frame is always drawn";
        gate.Drawn(drawn, size);
        // A newly built list, not `drawn` itself, so equality has to come from the contents and
        // not from being the same object.
        EXPECT_FALSE(gate.NeedsDraw(Screen(), size)) << "the same picture again";
        RenderList changed = Screen();
        c.change(changed);
        EXPECT_TRUE(gate.NeedsDraw(changed, size)) << c.what;
    }
}

TEST(RedrawGateTest, BehindAWaitingScreenTheSceneIsHeldButThePanelAndParticlesAreNot) {
    const glm::ivec2 size(1280, 720);
    engine::RedrawGate gate;
    gate.Drawn(Screen(), size);
    // Ball, mesh and shadow all move here; with the flag set none of them may cause a draw.
    RenderList swaying = Screen();
    swaying.balls[0].center.y += 0.01f;
    swaying.meshes[0].model[3][1] = 0.2f;
    swaying.shadows[0].radius = 0.35f;
    EXPECT_FALSE(gate.NeedsDraw(swaying, size, true)) << "an idle clip behind the panel";
    EXPECT_TRUE(gate.NeedsDraw(swaying, size, false)) << "the same motion in play";
    // This list and the two after it start from `swaying`, which alone gives false with the flag
    // set, so the one added change is what turns the answer to true.
    RenderList hovered = swaying;
    std::get<engine::UiRect>(hovered.ui[0]).color.x = 0.8f;
    EXPECT_TRUE(gate.NeedsDraw(hovered, size, true));
    RenderList sparks = swaying;
    sparks.particles[0].position.x += 0.01f;
    EXPECT_TRUE(gate.NeedsDraw(sparks, size, true));
    RenderList turned = swaying;
    turned.camera.position.x += 0.01f;
    EXPECT_TRUE(gate.NeedsDraw(turned, size, true));
}

TEST(RedrawGateTest, AResizeOrAnInvalidationDrawsTheSamePictureAgain) {
    engine::RedrawGate gate;
    const RenderList list = Screen();
    gate.Drawn(list, {1280, 720});
    // Width and height trade places, so the pixel count stays equal and only a comparison of both
    // sides notices.
    EXPECT_TRUE(gate.NeedsDraw(list, {720, 1280}));
    gate.Invalidate();
    // List and size are those last drawn, so only the invalidation can make this true.
    EXPECT_TRUE(gate.NeedsDraw(list, {1280, 720}));
    gate.Drawn(list, {1280, 720});
    EXPECT_FALSE(gate.NeedsDraw(list, {1280, 720})) << "drawn once after the invalidation";
}

TEST(RedrawGateTest, ATakenListIsRememberedAndTheOneBeforeComesBackToBeGatheredInto) {
    engine::RedrawGate gate;
    RenderList first = Screen();
    // Take exchanges the lists: the gate keeps the caller's and hands back the one it held, here
    // still empty.
    gate.Take(first, {1280, 720});
    EXPECT_TRUE(first.balls.empty()) << "the gate's empty list in its place";
    EXPECT_FALSE(gate.NeedsDraw(Screen(), {1280, 720}));
    RenderList moved = Screen();
    moved.balls[0].center.y += 0.5f;
    ASSERT_TRUE(gate.NeedsDraw(moved, {1280, 720}));
    gate.Take(moved, {1280, 720});
    EXPECT_EQ(moved.balls.size(), 2u) << "the first list back";
    // Both lists have two balls, so the size alone cannot tell them apart; the first ball's
    // height, 1.0 against 1.5, does.
    EXPECT_FALSE(engine::SameFrame(moved, gate.last()));
    // Exact equality holds because both sides come from the same float addition, 1.0 + 0.5.
    EXPECT_EQ(gate.last().balls[0].center.y, Screen().balls[0].center.y + 0.5f);
    EXPECT_TRUE(gate.NeedsDraw(Screen(), {1280, 720})) << "compared with the moved ball now";
}

} // namespace

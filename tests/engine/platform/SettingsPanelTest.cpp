// The settings panel without a window: what a step does to each setting, and the panel taking
// keys, controller keys and presses on its arrows, each change at once in the current settings.
#include <gtest/gtest.h>

#include "engine/platform/SettingsPanel.h"

namespace engine {
namespace {

using Row = SettingsPanel::Row;

// Step is static and hands back the changed settings, so no panel, window or current settings are
// involved. Each check looks only at the field its row should change.
TEST(SettingsPanelStepTest, EachRowStepsItsSettingWithinItsRange) {
    Settings s;
    // A value off the grid goes to the nearest step in the direction pressed, not a full step on:
    // 35 becomes 40 or 30, never 45 or 25.
    s.effectsVolume = 35;
    s.musicVolume = 100;
    s.uiScale = 110; // between two steps, as a hand-edited file may have it
    struct Case {
        int row;
        int dir;
        std::function<bool(const Settings&)> check;
        const char* what;
    } table[] = {
        {Row::EffectsVolume, +1, [](const Settings& r) { return r.effectsVolume == 40; }, "35 up to 40"},
        {Row::EffectsVolume, -1, [](const Settings& r) { return r.effectsVolume == 30; }, "35 down to 30"},
        {Row::MusicVolume, +1, [](const Settings& r) { return r.musicVolume == 100; },
         "100 stays at the top"},
        {Row::MusicVolume, -1, [](const Settings& r) { return r.musicVolume == 90; }, "100 down to 90"},
        {Row::Sound, +1, [](const Settings& r) { return r.mute; }, "sound off"},
        {Row::Fullscreen, -1, [](const Settings& r) { return r.fullscreen; }, "either way flips"},
        {Row::UiScale, +1, [](const Settings& r) { return r.uiScale == 125; }, "110 up to 125"},
        {Row::UiScale, -1, [](const Settings& r) { return r.uiScale == 100; }, "110 down to 100"},
        {Row::Aid, -1, [](const Settings& r) { return r.colourAid == ColourAid::ShapesHighContrast; },
         "round"},
        {Row::FewerEffects, +1, [](const Settings& r) { return r.fewerEffects; }, "fewer effects"},
        {Row::FrameTime, +1, [](const Settings& r) { return r.frameTime; }, "frame time"},
    };
    // Every case starts from the same s, since Step's result goes straight to the check and is not
    // stored. The cases therefore don't build on each other and their order is free.
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.check(SettingsPanel::Step(s, c.row, c.dir)));
    }
    // The UI scale runs automatic, 75, 100, 125, 150 and stops at the ends.
    Settings u;
    std::vector<std::string> seen;
    // The value is read before each step, so six reads show the five stops and then the last one
    // again, which proves that a step up at 150 stays there.
    for (int i = 0; i < 6; ++i) {
        seen.push_back(SettingsPanel::Value(u, Row::UiScale));
        u = SettingsPanel::Step(u, Row::UiScale, +1);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Auto", "75 %", "100 %", "125 %", "150 %", "150 %"}));
    // Zero is the automatic scale, the lowest stop. A step down holds there instead of wrapping to
    // 150, unlike the colour aid, which goes round.
    EXPECT_EQ(SettingsPanel::Step(Settings{}, Row::UiScale, -1).uiScale, 0);
}

// The current settings are static and outlive a test, so defaults are put in place before each
// test and again after it. The tests count from those defaults.
class SettingsPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::UseFile({});
        Settings::Change(Settings{});
        panel.Open();
    }
    void TearDown() override { Settings::Change(Settings{}); }
    // Sends the key down only, never the key up, so after Key("PadA") the button still counts as
    // held.
    void Key(const char* k) { panel.Handle({InputEvent::Kind::KeyDown, {}, k}, screen); }
    void Tap(Vec2 at) {
        panel.Handle({InputEvent::Kind::PointerDown, at, {}}, screen);
        panel.Handle({InputEvent::Kind::PointerUp, at, {}}, screen);
    }
    SettingsPanel panel;
    Vec2 screen{1280.0f, 720.0f};
};

TEST_F(SettingsPanelTest, KeysAndControllerKeysMoveTheFocusChangeAndClose) {
    // No row is chosen first: a newly opened panel has its focus on the effects volume.
    Key("Left"); // effects volume 100 -> 90
    EXPECT_EQ(Settings::Current().effectsVolume, 90);
    Key("PadDown");
    Key("Down");
    EXPECT_EQ(panel.focus(), Row::Sound);
    Key("PadA");
    EXPECT_TRUE(Settings::Current().mute);
    // The press at the reticle that comes with A is not a tap on whatever is under it.
    const SettingsPanel::Layout l = SettingsPanel::LayoutFor(screen, 0);
    // The window sends A's pointer press between PadA's key down and key up, and this tap copies
    // that order. Had it counted, the volume would be 80.
    Tap(l.less[Row::EffectsVolume].center());
    EXPECT_EQ(Settings::Current().effectsVolume, 90);
    Key("Up");
    Key("Up");
    Key("Up"); // round to Done
    EXPECT_EQ(panel.focus(), Row::Done);
    Key("Return");
    EXPECT_FALSE(panel.open());
    for (const char* close : {"Escape", "PadB", "PadStart"}) {
        panel.Open();
        Key(close);
        EXPECT_FALSE(panel.open()) << close;
    }
}

TEST_F(SettingsPanelTest, PressesOnTheArrowsAndValuesStepTheirRowOnly) {
    // Scale 0 matches the default uiScale, and the screen is the one Tap passes to Handle, so
    // these rectangles are where the panel looks for presses. A test that changes the UI scale
    // would need a new layout.
    const SettingsPanel::Layout l = SettingsPanel::LayoutFor(screen, 0);
    Tap(l.less[Row::MusicVolume].center());
    Tap(l.less[Row::MusicVolume].center());
    EXPECT_EQ(Settings::Current().musicVolume, 40); // from 60
    EXPECT_EQ(panel.focus(), Row::MusicVolume);
    // A press on the value itself steps forward like the right arrow: one step reaches Shapes, the
    // next ShapesHighContrast.
    Tap(l.value[Row::Aid].center());
    EXPECT_EQ(Settings::Current().colourAid, ColourAid::Shapes);
    Tap(l.more[Row::Aid].center());
    EXPECT_EQ(Settings::Current().colourAid, ColourAid::ShapesHighContrast);
    Tap(l.rows[Row::FrameTime].min + Vec2(2.0f)); // on the label: focus only
    EXPECT_FALSE(Settings::Current().frameTime);
    EXPECT_EQ(panel.focus(), Row::FrameTime);
    Tap(l.panel.min - Vec2(5.0f)); // outside: nothing
    EXPECT_TRUE(panel.open());
    Tap(l.value[Row::Done].center());
    EXPECT_FALSE(panel.open());
    // Comparing whole settings catches a press that also changed some other row.
    Settings want;
    want.musicVolume = 40;
    want.colourAid = ColourAid::ShapesHighContrast;
    EXPECT_EQ(Settings::Current(), want);
}

TEST(SettingsPanelLayoutTest, ThePanelFitsEveryScreenAtEveryScaleAndItsControlsDoNotOverlap) {
    for (Vec2 screen : {Vec2(1280, 720), Vec2(480, 800), Vec2(3840, 2160), Vec2(320, 240)}) {
        for (int scale : {0, 75, 150}) {
            SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y << " at " << scale);
            const SettingsPanel::Layout l = SettingsPanel::LayoutFor(screen, scale);
            EXPECT_GE(l.panel.min.x, 0.0f);
            EXPECT_GE(l.panel.min.y, 0.0f);
            EXPECT_LE(l.panel.max.x, screen.x);
            EXPECT_LE(l.panel.max.y, screen.y);
            // Stops one short because each row is compared with the one below it; the last row's
            // own arrows are thus not checked. With y growing upwards, row 0 is at the top, and
            // rows may touch but not overlap.
            for (int i = 0; i + 1 < SettingsPanel::kRows; ++i) {
                EXPECT_GE(l.rows[i].min.y, l.rows[i + 1].max.y) << "row " << i << " above the next";
                EXPECT_LE(l.less[i].max.x, l.more[i].min.x);
                EXPECT_GE(l.less[i].min.x, l.panel.min.x);
            }
        }
    }
    // At the same screen, a larger UI scale gives a larger panel, as far as it fits.
    EXPECT_LT(SettingsPanel::LayoutFor({3840, 2160}, 75).panel.size().x,
              SettingsPanel::LayoutFor({3840, 2160}, 150).panel.size().x);
}

} // namespace
} // namespace engine

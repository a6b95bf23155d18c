// The settings panel in the game's window: opened from the start screen's button (mouse) and from
// the pause (the S key), worked with the mouse, the keyboard, a finger and SDL's virtual
// controller, the game held while it is up, every change written to the settings file at once and
// found there again; each device steps every row, and a restart finds the last values; closing
// it goes back where it came from. Skipped without a display.
#include "engine/platform/SettingsApply.h"
#include "engine/platform/WindowLoop.h"
#include "engine/render/Image.h"
#include "engine/resources/Settings.h"
#include "game/ui/UIMgr.h"
#include "tests/support/GameSession.h"
#include "tests/support/TempAssets.h"
#include "tests/support/TestWindow.h"
#include "tests/support/VirtualPad.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {

using engine::Settings;
using engine::SettingsPanel;

class SettingsPanelE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::HaveDisplay())
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(game.booted());
        Settings::UseFile({});
        Settings::Change(Settings{});
        Settings::UseFile(file);
        options.size = {640.0f, 360.0f};
        loop = engine::WindowLoop::Create(game.world(), options);
        if (!loop)
            GTEST_SKIP() << "no window or no OpenGL 3.3";
        loop->SetScreenshotDir(dir.root());
    }
    void TearDown() override {
        loop.reset();
        Settings::UseFile({});
        Settings::Change(Settings{});
    }
    bool Steps(int n) {
        for (int i = 0; i < n; ++i)
            if (!loop->Step())
                return false;
        return true;
    }
    engine::Vec2 Screen() const { return engine::Vec2(loop->window().DrawableSize()); }
    void Push(SDL_Event e) {
        e.common.timestamp = SDL_GetTicks();
        SDL_PushEvent(&e);
    }
    void Key(SDL_Keycode key) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.sym = key;
            Push(e);
        }
    }
    // Screen points are from the bottom-left; SDL's mouse is from the top-left.
    void Click(engine::Vec2 at) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(at.x);
            e.button.y = static_cast<int>(Screen().y - 1.0f - at.y);
            Push(e);
        }
    }
    void Touch(engine::Vec2 at) {
        for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
            SDL_Event e{};
            e.type = type;
            e.tfinger.fingerId = 5;
            e.tfinger.x = at.x / Screen().x;
            e.tfinger.y = 1.0f - (at.y + 1.0f) / Screen().y;
            Push(e);
        }
    }
    void Pad(testing_support::VirtualPad& pad, SDL_GameControllerButton b) {
        pad.Button(b, true);
        ASSERT_TRUE(Steps(2));
        pad.Button(b, false);
        ASSERT_TRUE(Steps(2));
    }
    SettingsPanel::Layout Layout() const {
        return SettingsPanel::LayoutFor(Screen(), Settings::Current().uiScale);
    }

    testing_support::GameSession game;
    testing_support::TempDir dir{"prismgun-settings-e2e"};
    std::filesystem::path file = dir.root() / "prismgun" / "settings.json";
    engine::RunOptions options;
    std::unique_ptr<engine::WindowLoop> loop;
};

TEST_F(SettingsPanelE2ETest, EveryDeviceChangesSettingsThatAreSavedAtOnceAndTheGameWaits) {
    testing_support::VirtualPad pad;
    ASSERT_TRUE(pad.ok());
    ASSERT_TRUE(Steps(5));
    Mgr::UIMgr& ui = Mgr::UIMgr::Instance();
    ASSERT_TRUE(ui.IsOpen(PanelType::PanelMain));

    // The start screen's button opens the panel; the click does not start the level.
    Click(engine::WindowLoop::CornerSettingsButton(Screen()).center());
    ASSERT_TRUE(Steps(2));
    ASSERT_TRUE(loop->settingsPanel().open());
    EXPECT_TRUE(ui.IsOpen(PanelType::PanelMain)) << "the level has not started";
    const double held = game.world().time();

    // Mouse: effects volume down a step.
    Click(Layout().less[SettingsPanel::EffectsVolume].center());
    ASSERT_TRUE(Steps(2));
    EXPECT_EQ(Settings::Current().effectsVolume, 90);
    EXPECT_EQ(engine::LoadSettings(file).effectsVolume, 90) << "written at once";
    // Keyboard: down to the music volume, one step down.
    Key(SDLK_DOWN);
    Key(SDLK_LEFT);
    ASSERT_TRUE(Steps(2));
    EXPECT_EQ(Settings::Current().musicVolume, 50); // from 60
    // Controller: down twice to fullscreen... and on to the colour aid; right steps it on.
    for (int i = 0; i < 4; ++i)
        Pad(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(loop->settingsPanel().focus(), SettingsPanel::Aid);
    Pad(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    Pad(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(Settings::Current().colourAid, engine::ColourAid::ShapesHighContrast);
    // Touch: fewer effects on.
    Touch(Layout().value[SettingsPanel::FewerEffects].center());
    ASSERT_TRUE(Steps(2));
    EXPECT_TRUE(Settings::Current().fewerEffects);
    // The frame-time readout.
    Click(Layout().more[SettingsPanel::FrameTime].center());
    ASSERT_TRUE(Steps(2));
    EXPECT_TRUE(Settings::Current().frameTime);
    EXPECT_EQ(game.world().time(), held) << "the game waits while the panel is up";

    // A picture of the panel: dark in the middle of the screen, over the bright scene.
    Key(SDLK_F12);
    ASSERT_TRUE(Steps(2));
    ASSERT_FALSE(loop->lastScreenshot().empty());
    const std::optional<engine::Image> shot = engine::LoadPngFile(loop->lastScreenshot().string());
    ASSERT_TRUE(shot);
    const glm::u8vec4 mid = shot->AtScreen(shot->width / 2 - 5, static_cast<int>(Layout().panel.min.y) + 5);
    EXPECT_LT(mid.x + mid.y + mid.z, 120) << "the panel's background";

    // B closes it: back to the start screen, which plays on.
    Pad(pad, SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(loop->settingsPanel().open());
    EXPECT_FALSE(loop->paused());
    ASSERT_TRUE(Steps(3));
    EXPECT_GT(game.world().time(), held);
    EXPECT_TRUE(ui.IsOpen(PanelType::PanelMain)) << "B did not start the level either";

    Settings want;
    want.effectsVolume = 90;
    want.musicVolume = 50;
    want.colourAid = engine::ColourAid::ShapesHighContrast;
    want.fewerEffects = true;
    want.frameTime = true;
    EXPECT_EQ(Settings::Current(), want);
    EXPECT_EQ(engine::LoadSettings(file), want) << "found again after a restart";
}

TEST_F(SettingsPanelE2ETest, EachDeviceStepsEveryRowAndARestartFindsTheLastValues) {
    // Many steps: the window at full speed, not at the display's rate.
    loop.reset();
    options.fps = 0;
    loop = engine::WindowLoop::Create(game.world(), options);
    ASSERT_TRUE(loop);
    testing_support::VirtualPad pad;
    ASSERT_TRUE(pad.ok());
    ASSERT_TRUE(Steps(5));
    Click(engine::WindowLoop::CornerSettingsButton(Screen()).center());
    ASSERT_TRUE(Steps(2));
    ASSERT_TRUE(loop->settingsPanel().open());
    // Each device's way to step a row: the pointers press its arrows, the keys and the d-pad move
    // the focus there and step it.
    auto focusThen = [&](int row, const std::function<void(bool down)>& move) {
        for (int i = 0; i < SettingsPanel::kRows && loop->settingsPanel().focus() != row; ++i) {
            move(loop->settingsPanel().focus() < row);
            ASSERT_TRUE(Steps(1));
        }
        ASSERT_EQ(loop->settingsPanel().focus(), row);
    };
    struct Device {
        const char* name;
        std::function<void(int row, int dir)> step;
    };
    const Device devices[] = {
        {"mouse",
         [&](int row, int dir) { Click((dir < 0 ? Layout().less[row] : Layout().more[row]).center()); }},
        {"keys",
         [&](int row, int dir) {
             focusThen(row, [&](bool down) { Key(down ? SDLK_DOWN : SDLK_UP); });
             Key(dir < 0 ? SDLK_LEFT : SDLK_RIGHT);
         }},
        {"finger",
         [&](int row, int dir) { Touch((dir < 0 ? Layout().less[row] : Layout().more[row]).center()); }},
        {"controller",
         [&](int row, int dir) {
             focusThen(row, [&](bool down) {
                 Pad(pad, down ? SDL_CONTROLLER_BUTTON_DPAD_DOWN : SDL_CONTROLLER_BUTTON_DPAD_UP);
             });
             Pad(pad, dir < 0 ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
         }},
    };
    for (const Device& device : devices) {
        for (int row = 0; row < SettingsPanel::Done; ++row) {
            SCOPED_TRACE(std::string(device.name) + " on " + SettingsPanel::Label(row));
            // The volumes step down from where they start, the rest up (round, or flipped).
            const int dir = row == SettingsPanel::EffectsVolume || row == SettingsPanel::MusicVolume ? -1 : 1;
            const Settings before = Settings::Current();
            const Settings want = SettingsPanel::Step(before, row, dir);
            ASSERT_NE(want, before);
            device.step(row, dir);
            ASSERT_TRUE(Steps(4)); // a switch to or from fullscreen settles too
            EXPECT_EQ(Settings::Current(), want);
            EXPECT_EQ(engine::LoadSettings(file), want) << "written at once";
            if (row == SettingsPanel::Fullscreen) {
                EXPECT_EQ(loop->window().Fullscreen(), want.fullscreen) << "the window follows";
            }
        }
    }
    // A restart: the settings forgotten, then read as the game reads them when it starts.
    const Settings last = Settings::Current();
    EXPECT_EQ(last.effectsVolume, 60);
    EXPECT_FALSE(last.fullscreen) << "switched four times";
    loop.reset();
    Settings::UseFile({});
    Settings::Change(Settings{});
    engine::StartSettings(file, std::nullopt, std::nullopt);
    EXPECT_EQ(Settings::Current(), last);
}

TEST_F(SettingsPanelE2ETest, FromThePauseAndBackToIt) {
    ASSERT_TRUE(Steps(3));
    Key(SDLK_ESCAPE);
    ASSERT_TRUE(Steps(2));
    ASSERT_TRUE(loop->paused());
    Key(SDLK_s);
    ASSERT_TRUE(Steps(2));
    ASSERT_TRUE(loop->settingsPanel().open());
    Key(SDLK_RIGHT); // effects volume: already at the top
    Key(SDLK_ESCAPE);
    ASSERT_TRUE(Steps(2));
    EXPECT_FALSE(loop->settingsPanel().open());
    EXPECT_TRUE(loop->paused()) << "Escape closed the panel, it did not quit";
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing changed, nothing written";
    // The pause's button opens it too (a finger), and Done closes it.
    Touch(engine::WindowLoop::PauseSettingsButton(Screen()).center());
    ASSERT_TRUE(Steps(2));
    ASSERT_TRUE(loop->settingsPanel().open());
    Touch(Layout().value[SettingsPanel::Done].center());
    ASSERT_TRUE(Steps(2));
    EXPECT_FALSE(loop->settingsPanel().open());
    EXPECT_TRUE(loop->paused());
    Key(SDLK_SPACE);
    ASSERT_TRUE(Steps(2));
    EXPECT_FALSE(loop->paused());
}

} // namespace

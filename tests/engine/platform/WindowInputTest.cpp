// SDL events in, engine input events out: positions flipped to a bottom-left origin, the primary
// touch only, key repeats dropped. Needs a display (skipped without one).
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/platform/Window.h"

namespace engine {
namespace {

class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowSettings ws;
        ws.width = 200;
        ws.height = 100;
        ws.vsync = false;
        ws.highDpi = false;
        ws.resizable = false;
        window = Window::Create(ws);
        if (!window)
            GTEST_SKIP() << "no display";
        Pump(); // drop the window's own start-up events
        events.clear();
    }
    void Pump() {
        window->PumpEvents([this](const InputEvent& e) { events.push_back(e); });
    }
    void Push(SDL_Event e) {
        e.common.timestamp = SDL_GetTicks();
        SDL_PushEvent(&e);
    }
    void Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = 0;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        Push(e);
    }
    void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    }
    void Key(Uint32 type, SDL_Keycode key, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.repeat = repeat ? 1 : 0;
        Push(e);
    }
    std::unique_ptr<Window> window;
    std::vector<InputEvent> events;
};

using Kind = InputEvent::Kind;

TEST_F(WindowInputTest, MouseTransitionsArriveWithTheOriginAtTheBottomLeft) {
    const int h = window->DrawableSize().y;
    Mouse(SDL_MOUSEMOTION, 10, 0);
    Mouse(SDL_MOUSEBUTTONDOWN, 10, 20);
    Mouse(SDL_MOUSEBUTTONUP, 30, h - 1);
    Pump();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::PointerMove);
    EXPECT_EQ(events[0].pos, Vec2(10, h - 1)); // the top row
    EXPECT_EQ(events[1].kind, Kind::PointerDown);
    EXPECT_EQ(events[1].pos, Vec2(10, h - 1 - 20));
    EXPECT_EQ(events[2].kind, Kind::PointerUp);
    EXPECT_EQ(events[2].pos, Vec2(30, 0)); // the bottom row
}

TEST_F(WindowInputTest, OnlyThePrimaryTouchActsAsThePointer) {
    const glm::ivec2 size = window->Size();
    Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f); // a second finger: ignored
    Finger(SDL_FINGERUP, 8, 0.9f, 0.9f);
    Finger(SDL_FINGERUP, 7, 0.5f, 0.5f);
    Pump();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::PointerMove);
    EXPECT_EQ(events[1].kind, Kind::PointerDown);
    EXPECT_NEAR(events[1].pos.x, size.x * 0.5f, 1e-3f);
    EXPECT_NEAR(events[1].pos.y, size.y - 1 - size.y * 0.25f, 1e-3f);
    EXPECT_EQ(events[2].kind, Kind::PointerUp);
    // After the primary lifted, the next finger down is the new primary.
    events.clear();
    Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f);
    Pump();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, Kind::PointerDown);
}

TEST_F(WindowInputTest, KeysByNameWithoutRepeats) {
    Key(SDL_KEYDOWN, SDLK_1);
    Key(SDL_KEYDOWN, SDLK_1, true);
    Key(SDL_KEYUP, SDLK_1);
    Key(SDL_KEYDOWN, SDLK_SPACE);
    Key(SDL_KEYDOWN, SDLK_RETURN);
    Key(SDL_KEYDOWN, SDLK_ESCAPE);
    Key(SDL_KEYDOWN, SDLK_F12);
    Pump();
    std::vector<std::pair<Kind, std::string>> got;
    for (const auto& e : events)
        got.emplace_back(e.kind, e.key);
    const std::vector<std::pair<Kind, std::string>> want = {
        {Kind::KeyDown, "1"},      {Kind::KeyUp, "1"},        {Kind::KeyDown, "Space"},
        {Kind::KeyDown, "Return"}, {Kind::KeyDown, "Escape"}, {Kind::KeyDown, "F12"}};
    EXPECT_EQ(got, want);
}

TEST_F(WindowInputTest, ControllerButtonsStandForColourKeysAndTheTrigger) {
    const std::pair<int, const char*> table[] = {
        {SDL_CONTROLLER_BUTTON_B, "1"},          {SDL_CONTROLLER_BUTTON_X, "2"},
        {SDL_CONTROLLER_BUTTON_A, "3"},          {SDL_CONTROLLER_BUTTON_Y, "4"},
        {SDL_CONTROLLER_BUTTON_START, "Return"}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "Pointer"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, ""},
    };
    for (const auto& [button, key] : table)
        EXPECT_EQ(Window::ControllerButtonKey(button), key) << button;
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
    Push(e);
    Pump();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, Kind::PointerDown);
    EXPECT_EQ(events[1].pos, Vec2(window->DrawableSize()) * 0.5f);
}

TEST_F(WindowInputTest, QuitIsReported) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    Push(e);
    EXPECT_FALSE(window->PumpEvents({}));
    EXPECT_TRUE(window->QuitRequested());
}

} // namespace
} // namespace engine

// SDL events in, engine input events out: positions flipped to a bottom-left origin, the primary
// touch only (and no mouse events made up from touches), key repeats dropped, a controller (SDL's
// virtual one, through SDL's own event path) aiming with its reticle, pressing and plugged in and
// out. Needs a display (skipped without one).
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/platform/Window.h"
#include "tests/support/VirtualPad.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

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
        // The display's own pointer (an enter or focus motion that comes late on a busy machine)
        // would take the aim from the controller mid-test; the test's own events carry no window.
        window->SetEventFilter([](const void* raw) {
            const auto* e = static_cast<const SDL_Event*>(raw);
            switch (e->type) {
            case SDL_MOUSEMOTION:
                return e->motion.windowID != 0;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                return e->button.windowID != 0;
            case SDL_MOUSEWHEEL:
                return e->wheel.windowID != 0;
            default:
                return false;
            }
        });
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

TEST_F(WindowInputTest, MouseEventsSdlMakesUpFromTouchesAreNotASecondPress) {
    Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
    SDL_Event m{};
    m.type = SDL_MOUSEBUTTONDOWN;
    m.button.which = SDL_TOUCH_MOUSEID;
    m.button.button = SDL_BUTTON_LEFT;
    Push(m);
    m.type = SDL_MOUSEBUTTONUP;
    Push(m);
    Finger(SDL_FINGERUP, 3, 0.5f, 0.5f);
    Pump();
    int downs = 0, ups = 0;
    for (const auto& e : events) {
        downs += e.kind == Kind::PointerDown;
        ups += e.kind == Kind::PointerUp;
    }
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
}

TEST_F(WindowInputTest, ControllerButtonsStandForKeysAndAPressesAtTheReticle) {
    const std::pair<int, const char*> table[] = {
        {SDL_CONTROLLER_BUTTON_A, "Pointer"},
        {SDL_CONTROLLER_BUTTON_B, "PadB"},
        {SDL_CONTROLLER_BUTTON_START, "PadStart"},
        {SDL_CONTROLLER_BUTTON_BACK, "Escape"},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "PadLB"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "PadRB"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "PadLeft"},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "PadDown"},
        {SDL_CONTROLLER_BUTTON_Y, "PadY"},
        {SDL_CONTROLLER_BUTTON_X, ""},
    };
    for (const auto& [button, key] : table)
        EXPECT_EQ(Window::ControllerButtonKey(button), key) << button;
}

// Pumps for about `ms` milliseconds of wall-clock time, at about 100 pumps a second.
void PumpFor(const std::function<void()>& pump, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_F(WindowInputTest, AVirtualControllerPlugsInAimsFiresStepsAndUnplugs) {
    auto pad = std::make_unique<testing_support::VirtualPad>();
    ASSERT_TRUE(pad->ok()) << SDL_GetError();
    Pump();
    EXPECT_EQ(window->ControllerCount(), 1);
    EXPECT_FALSE(window->Reticle()) << "no reticle before the controller aims";
    const Vec2 centre = Vec2(window->DrawableSize()) * 0.5f;

    // A press of A before any aiming lands in the middle; A is a key of its own around its press.
    events.clear();
    pad->Button(SDL_CONTROLLER_BUTTON_A, true);
    Pump();
    pad->Button(SDL_CONTROLLER_BUTTON_A, false);
    Pump();
    std::vector<std::pair<Kind, std::string>> got;
    for (const auto& e : events)
        got.emplace_back(e.kind, e.key);
    const std::vector<std::pair<Kind, std::string>> want = {{Kind::KeyDown, "PadA"}, {Kind::PointerMove, ""},
                                                            {Kind::PointerDown, ""}, {Kind::PointerMove, ""},
                                                            {Kind::PointerUp, ""},   {Kind::KeyUp, "PadA"}};
    EXPECT_EQ(got, want);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[2].pos, centre);
    ASSERT_TRUE(window->Reticle());

    // Inside the dead zone the reticle stays; a full tilt right moves it right and only right.
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 0.1f);
    events.clear();
    PumpFor([this] { Pump(); }, 150);
    EXPECT_TRUE(events.empty()) << "a stick resting in its dead zone does not move the aim";
    ASSERT_TRUE(window->Reticle());
    EXPECT_EQ(*window->Reticle(), glm::vec2(centre));
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 1.0f);
    PumpFor([this] { Pump(); }, 200);
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 0.0f);
    Pump();
    const glm::vec2 moved = *window->Reticle();
    EXPECT_GT(moved.x, centre.x + 10.0f);
    EXPECT_EQ(moved.y, centre.y);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, Kind::PointerMove);
    EXPECT_EQ(events.back().pos, Vec2(moved));
    // Up on the stick (SDL's -y) is up on the screen; the reticle never leaves the window.
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTY, -1.0f);
    PumpFor([this] { Pump(); }, 1500);
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTY, 0.0f);
    Pump();
    EXPECT_EQ(window->Reticle()->y, window->DrawableSize().y - 1.0f);

    // The right trigger fires at the reticle: one press past half-way, one release below.
    events.clear();
    for (float v : {0.2f, 0.7f, 0.9f, 0.4f, 0.1f}) {
        pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, v);
        Pump();
    }
    int downs = 0, ups = 0;
    for (const auto& e : events) {
        downs += e.kind == Kind::PointerDown;
        ups += e.kind == Kind::PointerUp;
        if (e.kind == Kind::PointerDown) {
            EXPECT_EQ(e.pos, Vec2(*window->Reticle()));
        }
    }
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);

    // Shoulders, d-pad and Start arrive as keys.
    events.clear();
    for (SDL_GameControllerButton b :
         {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_START}) {
        pad->Button(b, true);
        Pump();
        pad->Button(b, false);
        Pump();
    }
    got.clear();
    for (const auto& e : events)
        got.emplace_back(e.kind, e.key);
    const std::vector<std::pair<Kind, std::string>> keys = {
        {Kind::KeyDown, "PadRB"}, {Kind::KeyUp, "PadRB"},      {Kind::KeyDown, "PadUp"},
        {Kind::KeyUp, "PadUp"},   {Kind::KeyDown, "PadStart"}, {Kind::KeyUp, "PadStart"}};
    EXPECT_EQ(got, keys);

    // The mouse takes the aim back; the reticle comes again with the stick.
    Mouse(SDL_MOUSEMOTION, 5, 5);
    Pump();
    EXPECT_FALSE(window->Reticle());

    // Unplugged with the trigger held: the press is let go, and there is no reticle any more.
    pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
    Pump();
    events.clear();
    pad->Unplug();
    Pump();
    EXPECT_EQ(window->ControllerCount(), 0);
    EXPECT_FALSE(window->Reticle());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, Kind::PointerUp);

    // Plugged in again while playing: it works at once.
    pad = std::make_unique<testing_support::VirtualPad>();
    ASSERT_TRUE(pad->ok());
    Pump();
    EXPECT_EQ(window->ControllerCount(), 1);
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

/*
 * Collects input events as they are fed and turns them into per-frame state once a frame. Feed
 * queues on the current World's Input, Sample drains the queue in order, and the static queries
 * read the result, so an event has no effect on them until the next sampling. Without a World the
 * queries return defaults.
 */
#include "engine/input/Input.h"

#include "engine/object/World.h"

namespace engine {

// Input samples first in the input phase (UI events come after it).
ENGINE_REGISTER_SYSTEM(Input, 0);

namespace {
Input* Self() {
    World* w = World::CurrentOrNull();
    return w != nullptr ? w->GetSystem<Input>() : nullptr;
}
Input::FeedObserver g_feedObserver;
} // namespace

void Input::SetFeedObserver(FeedObserver observer) {
    g_feedObserver = std::move(observer);
}

void Input::Feed(const InputEvent& e) {
    // The observer is told even when there is no World to queue the event on.
    if (g_feedObserver) {
        g_feedObserver(e);
    }
    if (Input* in = Self()) {
        in->Queue(e);
    }
}

// Clears the one-frame transitions but keeps the held state and pointer position, which carry
// over. A press and release in one batch set both pointerDown and pointerUp and leave pointerHeld
// false.
void Input::Sample() {
    pointerDown = false;
    pointerUp = false;
    keysDown.clear();
    keysUp.clear();
    for (const InputEvent& e : queue_) {
        switch (e.kind) {
        case InputEvent::Kind::PointerDown:
            pointer = e.pos;
            pointerDown = true;
            pointerHeld = true;
            break;
        case InputEvent::Kind::PointerUp:
            pointer = e.pos;
            pointerUp = true;
            pointerHeld = false;
            break;
        case InputEvent::Kind::PointerMove:
            pointer = e.pos;
            break;
        case InputEvent::Kind::KeyDown:
            // A repeated KeyDown for a key already held is not a new press.
            if (!keysHeld.contains(e.key)) {
                keysDown.insert(e.key);
            }
            keysHeld.insert(e.key);
            break;
        case InputEvent::Kind::KeyUp:
            keysUp.insert(e.key);
            keysHeld.erase(e.key);
            break;
        }
    }
    queue_.clear();
}

bool Input::GetMouseButtonDown(int button) {
    Input* in = Self();
    // Only button 0 is tracked; any other number reads as not pressed.
    return button == 0 && in != nullptr && in->pointerDown;
}
bool Input::GetMouseButtonUp(int button) {
    Input* in = Self();
    return button == 0 && in != nullptr && in->pointerUp;
}
bool Input::GetMouseButton(int button) {
    Input* in = Self();
    return button == 0 && in != nullptr && in->pointerHeld;
}
Vec2 Input::mousePosition() {
    Input* in = Self();
    return in != nullptr ? in->pointer : Vec2(0.0f);
}
bool Input::GetKeyDown(std::string_view key) {
    Input* in = Self();
    return in != nullptr && in->keysDown.contains(key);
}
bool Input::GetKey(std::string_view key) {
    Input* in = Self();
    return in != nullptr && in->keysHeld.contains(key);
}
bool Input::GetKeyUp(std::string_view key) {
    Input* in = Self();
    return in != nullptr && in->keysUp.contains(key);
}
Vec2 Input::screenSize() {
    Input* in = Self();
    return in != nullptr ? in->screen : Vec2(1280.0f, 720.0f);
}
void Input::SetScreenSize(Vec2 size) {
    if (Input* in = Self()) {
        in->screen = size;
    }
}

} // namespace engine

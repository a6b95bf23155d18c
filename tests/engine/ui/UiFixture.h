/*
 * Builds widgets under one root object in a World, feeds pointer events to the engine's input and
 * steps frames so the UI can react to them. Recorders placed on chosen objects append to one list
 * shared by the whole test, so it shows the order of events across objects. Every pointer helper
 * ends by running a frame, so a test can read the list right after the call.
 */
#pragma once
// A World with a screen-space UI root and helpers to place widgets and move the pointer.
#include "engine/input/Input.h"
#include "engine/object/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventReceiver.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui_test {

/// Records the events it receives as "name:Event" in a shared list.
class EventRecorder : public engine::ui::EventReceiver {
    ENGINE_COMPONENT(EventRecorder)
public:
    // Not owned. While it is null, events are dropped without being recorded.
    std::vector<std::string>* log = nullptr;
    // Off by default, so these calls add no entries unless a test asks for them.
    bool recordUpdateSelected = false;

    void OnPointerEnter(engine::ui::PointerEventData&) override { Add("Enter"); }
    void OnPointerExit(engine::ui::PointerEventData&) override { Add("Exit"); }
    void OnPointerDown(engine::ui::PointerEventData&) override { Add("Down"); }
    void OnPointerUp(engine::ui::PointerEventData&) override { Add("Up"); }
    void OnPointerClick(engine::ui::PointerEventData&) override { Add("Click"); }
    void OnSelect(engine::ui::BaseEventData&) override { Add("Select"); }
    void OnDeselect(engine::ui::BaseEventData&) override { Add("Deselect"); }
    void OnUpdateSelected(engine::ui::BaseEventData&) override {
        if (recordUpdateSelected) {
            Add("UpdateSelected");
        }
    }

private:
    // A press on an object named "A" is stored as "A:Down".
    void Add(const char* what) {
        if (log != nullptr) {
            log->push_back(gameObject().name() + ":" + what);
        }
    }
};

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        root = world.CreateObject("UIRoot");
        root.SetTag("UIRoot");
        root.AddComponent<engine::ui::Canvas>();
    }

    /// A fixed-size widget at `min` (bottom-left corner, pixels from the parent's bottom-left).
    engine::GameObject Widget(const std::string& name, engine::Vec2 min, engine::Vec2 size,
                              engine::GameObject parent = {}) {
        // An empty handle tests false, so leaving out the parent puts the widget under the root.
        engine::GameObject go = world.CreateObject(name, (parent ? parent : root).transform());
        auto* rt = go.AddComponent<engine::ui::RectTransform>();
        // Both anchors sit on one point, so sizeDelta is the size itself. A min of (10, 20) and a
        // size of (100, 50) cover x 10 to 110 and y 20 to 70.
        rt->anchorMin = rt->anchorMax = engine::Vec2(0.0f);
        rt->pivot = engine::Vec2(0.0f);
        rt->anchoredPosition = min;
        rt->sizeDelta = size;
        go.AddComponent<engine::ui::Image>();
        return go;
    }
    engine::GameObject ButtonWidget(const std::string& name, engine::Vec2 min, engine::Vec2 size, int* clicks,
                                    engine::GameObject parent = {}) {
        engine::GameObject go = Widget(name, min, size, parent);
        auto* b = go.AddComponent<engine::ui::Button>();
        // The listener keeps the raw pointer, so the caller's counter must outlive the last click.
        b->onClick.AddListener(go, [clicks] { ++*clicks; });
        return go;
    }
    EventRecorder* Record(engine::GameObject go) {
        auto* r = go.AddComponent<EventRecorder>();
        r->log = &events;
        return r;
    }

    void Frame() { world.Frame(1.0f / 60.0f); }
    void Move(engine::Vec2 p) {
        engine::Input::Feed({engine::InputEvent::Kind::PointerMove, p, {}});
        Frame();
    }
    void Down(engine::Vec2 p) {
        // The move goes in ahead of the press, in the same frame, so the pointer is already at the
        // point when the press is handled.
        engine::Input::Feed({engine::InputEvent::Kind::PointerMove, p, {}});
        engine::Input::Feed({engine::InputEvent::Kind::PointerDown, p, {}});
        Frame();
    }
    void Up(engine::Vec2 p) {
        engine::Input::Feed({engine::InputEvent::Kind::PointerUp, p, {}});
        Frame();
    }
    /// Press, then release a frame later at the same point (a script's tap).
    void Tap(engine::Vec2 p) {
        Down(p);
        Up(p);
    }
    // Returns what was recorded since the last call. The list is emptied in place, so the
    // recorders' pointers to it stay valid.
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    engine::ui::EventSystem& es() { return *world.GetSystem<engine::ui::EventSystem>(); }

    engine::World world;
    engine::GameObject root;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

} // namespace ui_test

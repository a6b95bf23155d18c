#pragma once
// The UI event system: one per World, run in the input phase right after engine::Input has
// sampled the pointer. Each frame it
//  1. finds the topmost raycast-target graphic under the pointer (canvases by sortingOrder, then
//     depth first in child order: later siblings are on top; only enabled graphics of active
//     objects count);
//  2. sends update-selected to the selected object (selected in an earlier frame);
//  3. sends exit and enter as the hovered chain changes (before any press of this frame);
//  4. on a press: selects the receiving object (select; deselect to the old one), then down;
//  5. on a release: up to the object that took the down, then click when the release finds that
//     same receiving object under the pointer.
// Which object receives what is written in engine/ui/EventReceiver.h.
//
// The game asks IsPointerOverUI() / IsPointerDownConsumed() in its frame updates so that a press
// on a widget does not also count as a press on the world: any raycast-target graphic under the
// pointer takes the press, whether or not a receiver acts on it.
#include "engine/object/GameObject.h"
#include "engine/object/WorldSystem.h"
#include "engine/ui/EventReceiver.h"

#include <vector>

namespace engine::ui {

class Canvas;

class EventSystem : public WorldSystem {
public:
    /// The event system of the current World, or null when there is no World.
    static EventSystem* Current();
    /// The pointer is over a raycast-target graphic (as of this frame's input phase).
    static bool IsPointerOverUI();
    /// The pointer went down this frame over a raycast-target graphic.
    static bool IsPointerDownConsumed();

    void OnInput() override;
    /// Puts the UI widgets in the frames the render system draws.
    void OnSystemsMade(World& world) override;

    /// The object of the topmost raycast-target graphic containing `screenPoint`, or a null handle.
    GameObject Raycast(Vec2 screenPoint) const;

    GameObject currentSelectedGameObject() const { return selected_; }
    /// Changes the selection: deselect to the old object, select to the new one (null clears).
    void SetSelectedGameObject(GameObject go);
    /// The pointer's state as of the last input phase.
    const PointerEventData& pointerData() const { return data_; }
    /// The hovered objects, deepest first.
    const std::vector<GameObject>& hovered() const { return hovered_; }

    bool pointerOverUI = false;
    bool pointerDownConsumed = false;
    /// Two clicks on one object within this many seconds count as a double click (clickCount 2).
    float multiClickTime = 0.3f;

    // Canvases add and remove themselves as they are enabled and disabled.
    void RegisterCanvas(Canvas& canvas);
    void UnregisterCanvas(Canvas& canvas);
    /// Enabled canvases in draw order (the last is on top). Valid for the current call only.
    std::vector<Canvas*> Canvases() const;

    /// The nearest object from `go` up its ancestors that has an enabled EventReceiver.
    static GameObject FindReceiverObject(GameObject go);

private:
    struct CanvasEntry {
        ComponentId id;
        long long order;
    };
    void UpdateHover(GameObject hit);
    void Press(GameObject hit);
    void Release(GameObject hit);

    std::vector<CanvasEntry> canvases_;
    long long canvasOrder_ = 0;
    PointerEventData data_;
    std::vector<GameObject> hovered_;
    GameObject selected_;
    GameObject lastClickObject_;
    double lastClickTime_ = -1.0e9;
};

} // namespace engine::ui

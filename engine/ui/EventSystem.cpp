/*
 * Turns the sampled pointer into events for the receivers on UI objects. OnInput makes one pass
 * per frame: a raycast gives the hit object, its ancestor chain drives hovering, and presses and
 * clicks go to the nearest object in that chain with an enabled receiver. One PointerEventData is
 * kept between frames, so the object that took a press is still known at the release. The list of
 * canvases kept here is sorted only when asked for.
 */
#include "engine/ui/EventSystem.h"

#include "engine/input/Input.h"
#include "engine/object/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiLayout.h"

#include <algorithm>

namespace engine::ui {

// After engine::Input (0) has sampled the pointer, before anything else of the input phase.
ENGINE_REGISTER_SYSTEM(EventSystem, 10);

namespace {

/// Calls `fn` on every enabled receiver of an active object. Receivers are re-resolved one by one,
/// so a handler may disable or destroy the others.
template <class Fn>
void Send(GameObject go, Fn&& fn) {
    if (!go || !go.activeInHierarchy()) {
        return;
    }
    // The handles are gathered before the first call, so a receiver that a handler adds does not
    // get this event.
    std::vector<Ref<EventReceiver>> receivers;
    for (EventReceiver* r : go.GetComponents<EventReceiver>()) {
        receivers.emplace_back(r);
    }
    for (const Ref<EventReceiver>& ref : receivers) {
        EventReceiver* r = ref.Get();
        if (r != nullptr && r->isActiveAndEnabled()) {
            fn(*r);
        }
    }
}

bool HasReceiver(GameObject go) {
    for (EventReceiver* r : go.GetComponents<EventReceiver>()) {
        if (r->isActiveAndEnabled()) {
            return true;
        }
    }
    return false;
}

bool Contains(const std::vector<GameObject>& list, GameObject go) {
    return std::find(list.begin(), list.end(), go) != list.end();
}

} // namespace

void EventSystem::OnSystemsMade(World& world) {
    if (RenderSystem* rs = world.GetSystem<RenderSystem>()) {
        // The drawer captures nothing, so it holds no pointer to this event system.
        rs->AddUiDrawer([](std::vector<UiCommand>& out, Vec2) { AppendUiCommands(out); },
                        RenderSystem::kWidgetsOrder);
    }
}

EventSystem* EventSystem::Current() {
    World* w = World::CurrentOrNull();
    return w != nullptr ? w->GetSystem<EventSystem>() : nullptr;
}

bool EventSystem::IsPointerOverUI() {
    const EventSystem* es = Current();
    return es != nullptr && es->pointerOverUI;
}

bool EventSystem::IsPointerDownConsumed() {
    const EventSystem* es = Current();
    return es != nullptr && es->pointerDownConsumed;
}

void EventSystem::RegisterCanvas(Canvas& canvas) {
    for (const CanvasEntry& e : canvases_) {
        // A repeated registration keeps the first order number. Disabling and enabling a canvas
        // gives it a new, higher one, which moves it above others of equal sortingOrder.
        if (e.id == canvas.id()) {
            return;
        }
    }
    canvases_.push_back({canvas.id(), canvasOrder_++});
}

void EventSystem::UnregisterCanvas(Canvas& canvas) {
    std::erase_if(canvases_, [&](const CanvasEntry& e) { return e.id == canvas.id(); });
}

std::vector<Canvas*> EventSystem::Canvases() const {
    struct Item {
        Canvas* canvas;
        long long order;
    };
    std::vector<Item> items;
    for (const CanvasEntry& e : canvases_) {
        auto* c = static_cast<Canvas*>(detail::ResolveComponent(e.id));
        if (c != nullptr && c->isActiveAndEnabled()) {
            items.push_back({c, e.order});
        }
    }
    // Sorts back to front. Canvases with (sortingOrder, order) of (0, 5), (1, 0) and (0, 2) come
    // out as (0, 2), (0, 5), (1, 0).
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.canvas->sortingOrder != b.canvas->sortingOrder
                   ? a.canvas->sortingOrder < b.canvas->sortingOrder
                   : a.order < b.order;
    });
    std::vector<Canvas*> out;
    out.reserve(items.size());
    for (const Item& i : items) {
        out.push_back(i.canvas);
    }
    return out;
}

GameObject EventSystem::Raycast(Vec2 screenPoint) const {
    std::vector<LaidOutGraphic> graphics;
    CollectGraphics(graphics);
    // Searches from the end of the list, where the topmost graphic is expected. Graphics with
    // raycastTarget off are passed over, so the one beneath can be hit.
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        if (it->graphic->raycastTarget && it->rect.Contains(screenPoint)) {
            return it->graphic->gameObject();
        }
    }
    return {};
}

GameObject EventSystem::FindReceiverObject(GameObject go) {
    for (Transform t = go ? go.transform() : Transform{}; t; t = t.parent()) {
        if (HasReceiver(t.gameObject())) {
            return t.gameObject();
        }
    }
    return {};
}

void EventSystem::SetSelectedGameObject(GameObject go) {
    if (go == selected_) {
        return;
    }
    BaseEventData e;
    const GameObject old = selected_;
    // Set before the events go out, so handlers that ask for the selection already see the new
    // object, even in OnDeselect.
    selected_ = go;
    e.selectedObject = go;
    Send(old, [&](EventReceiver& r) { r.OnDeselect(e); });
    Send(go, [&](EventReceiver& r) { r.OnSelect(e); });
}

void EventSystem::OnInput() {
    World& world = World::Current();
    const Input* in = world.GetSystem<Input>();
    // Without an Input system, the flags and pointer data keep their previous values.
    if (in == nullptr) {
        return;
    }
    const GameObject hit = Raycast(in->pointer);
    pointerOverUI = static_cast<bool>(hit);
    pointerDownConsumed = in->pointerDown && pointerOverUI;

    data_.position = in->pointer;
    data_.button = 0;
    data_.pointerCurrentRaycast = hit;

    // A destroyed object is dropped from the selection without an OnDeselect.
    if (selected_ && !selected_.IsAlive()) {
        selected_ = {};
    }
    if (selected_) {
        BaseEventData e;
        e.selectedObject = selected_;
        Send(selected_, [&](EventReceiver& r) { r.OnUpdateSelected(e); });
    }

    UpdateHover(hit);
    // Press comes before release, so a tap that goes down and up within one frame still gives a
    // full click.
    if (in->pointerDown) {
        Press(hit);
    }
    if (in->pointerUp) {
        Release(hit);
    }
}

void EventSystem::UpdateHover(GameObject hit) {
    std::vector<GameObject> chain;
    for (Transform t = hit ? hit.transform() : Transform{}; t; t = t.parent()) {
        chain.push_back(t.gameObject());
    }
    if (chain == hovered_) {
        return;
    }
    // The new chain is stored before any handler runs. Moving from A to its sibling B under P
    // changes {A, P} to {B, P}: A gets exit, then B gets enter, and P gets nothing.
    const std::vector<GameObject> old = std::exchange(hovered_, chain);
    data_.pointerEnter = hit;
    data_.selectedObject = selected_;
    for (const GameObject& go : old) {
        if (!Contains(chain, go)) {
            Send(go, [&](EventReceiver& r) { r.OnPointerExit(data_); });
        }
    }
    for (const GameObject& go : chain) {
        if (!Contains(old, go)) {
            Send(go, [&](EventReceiver& r) { r.OnPointerEnter(data_); });
        }
    }
}

void EventSystem::Press(GameObject hit) {
    const GameObject target = FindReceiverObject(hit);
    // A press where no receiver is found makes target null, which clears the selection. This must
    // precede the copy of selected_ into data_ below.
    SetSelectedGameObject(target);
    data_.pressPosition = data_.position;
    data_.pointerPress = target;
    data_.selectedObject = selected_;
    Send(target, [&](EventReceiver& r) { r.OnPointerDown(data_); });
}

void EventSystem::Release(GameObject hit) {
    const GameObject pressed = data_.pointerPress;
    data_.selectedObject = selected_;
    Send(pressed, [&](EventReceiver& r) { r.OnPointerUp(data_); });
    // Compares receiving objects, not the graphics hit: pressing a button's label and releasing on
    // its background still clicks, provided the label has no receiver of its own.
    if (pressed && FindReceiverObject(hit) == pressed) {
        const double now = World::Current().time();
        // Each click is timed against the one before, not the first of the row. With
        // multiClickTime at 0.3, clicks at 1.0, 1.2 and 1.4 seconds count 1, 2, 3, and another at
        // 1.8 starts again at 1.
        if (pressed == lastClickObject_ && now - lastClickTime_ < multiClickTime) {
            ++data_.clickCount;
        } else {
            data_.clickCount = 1;
        }
        lastClickObject_ = pressed;
        lastClickTime_ = now;
        Send(pressed, [&](EventReceiver& r) { r.OnPointerClick(data_); });
    }
    // Cleared last, so the up and click handlers can still read which object was pressed.
    data_.pointerPress = {};
}

} // namespace engine::ui

/*
 * Flattens the object trees under the canvases into one list, resolving each rectangle from its
 * parent's on the way down. Walk adds a node's graphics before visiting its children, so parents
 * lie under children and earlier siblings under later ones.
 */
#include "engine/ui/UiLayout.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"

namespace engine::ui {

namespace {

void Walk(Transform node, const Rect& parentRect, float scale, bool isRoot,
          std::vector<LaidOutGraphic>& out) {
    const GameObject go = node.gameObject();
    if (!go.activeInHierarchy()) {
        return;
    }
    Rect rect = parentRect;
    const std::vector<Component*> components = go.AllComponents();
    for (Component* c : components) {
        // Checked before anything is added, and whether or not that canvas is enabled: the subtree
        // under a disabled nested canvas is not drawn by the outer one.
        if (!isRoot && dynamic_cast<Canvas*>(c) != nullptr) {
            return; // a nested canvas walks its own tree
        }
    }
    // The root fills the whole screen rectangle whatever its own RectTransform says. A child
    // without a RectTransform takes over its parent's rectangle.
    if (!isRoot) {
        for (Component* c : components) {
            if (const auto* rt = dynamic_cast<const RectTransform*>(c)) {
                rect = rt->RectIn(parentRect, scale);
                break;
            }
        }
    }
    for (Component* c : components) {
        if (auto* g = dynamic_cast<Graphic*>(c); g != nullptr && g->enabled()) {
            out.push_back({g, rect, scale});
        }
    }
    const int n = node.childCount();
    for (int i = 0; i < n; ++i) {
        Walk(node.GetChild(i), rect, scale, false, out);
    }
}

} // namespace

void CollectGraphics(std::vector<LaidOutGraphic>& out) {
    EventSystem* es = EventSystem::Current();
    if (es == nullptr) {
        return;
    }
    const Rect screen = ScreenBounds();
    for (Canvas* canvas : es->Canvases()) {
        Walk(canvas->transform(), screen, canvas->ScaleFactor(), true, out);
    }
}

} // namespace engine::ui

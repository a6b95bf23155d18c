/*
 * Computes UI rectangles in pixels from anchors, offsets and pivots. ScreenRect climbs from a node
 * to its canvas, then applies RectIn downwards, each result being the parent rectangle of the next
 * node. Nothing is cached, so each call follows the current screen size.
 */
#include "engine/ui/RectTransform.h"

#include "engine/input/Input.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/ui/Canvas.h"

#include <vector>

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(RectTransform);

void RectTransform::Fields(FieldVisitor& v) {
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("anchoredPosition", anchoredPosition);
    v.Field("sizeDelta", sizeDelta);
    v.Field("pivot", pivot);
}

Rect RectTransform::RectIn(const Rect& parent, float scale) const {
    const Vec2 psize = parent.size();
    const Vec2 boxMin = parent.min + anchorMin * psize;
    const Vec2 boxMax = parent.min + anchorMax * psize;
    // Only offsets and sizes are scaled, as the anchor box is already in pixels. On one axis, with
    // a parent of 0..800, anchors and pivot at 0.5, position 10, sizeDelta 100 and scale 2, the
    // size is 200, the pivot lands at 420 and the rectangle is 320..520.
    const Vec2 size = (boxMax - boxMin) + sizeDelta * scale;
    const Vec2 pivotAt = boxMin + (boxMax - boxMin) * pivot + anchoredPosition * scale;
    Rect r;
    r.min = pivotAt - size * pivot;
    r.max = r.min + size;
    return r;
}

void RectTransform::SetOffsetMin(Vec2 v) {
    // Keep the upper-right corner where it is.
    const Vec2 keepMax = offsetMax();
    sizeDelta = keepMax - v;
    // Uses the new sizeDelta, so it must follow the line above; offsetMin() then returns v.
    anchoredPosition = v + sizeDelta * pivot;
}

void RectTransform::SetOffsetMax(Vec2 v) {
    const Vec2 keepMin = offsetMin();
    sizeDelta = v - keepMin;
    anchoredPosition = keepMin + sizeDelta * pivot;
}

void RectTransform::Stretch() {
    anchorMin = Vec2(0.0f);
    anchorMax = Vec2(1.0f);
    anchoredPosition = Vec2(0.0f);
    sizeDelta = Vec2(0.0f);
}

Rect ScreenBounds() {
    Rect r;
    r.max = Input::screenSize();
    return r;
}

Rect ScreenRect(Transform node) {
    if (!node) {
        return {};
    }
    // Path from the node up to its canvas (or top ancestor), then lay out downwards.
    std::vector<Transform> path;
    for (Transform t = node; t; t = t.parent()) {
        path.push_back(t);
        if (t.gameObject().GetComponent<Canvas>() != nullptr) {
            break;
        }
    }
    Rect r = ScreenBounds();
    const Canvas* canvas = path.back().gameObject().GetComponent<Canvas>();
    const float scale = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
    // Skips the canvas itself, whose rectangle is the screen whatever its RectTransform says. For
    // a path of text, button, canvas, i takes the values 1 and 0; for a canvas alone the loop does
    // not run.
    for (size_t i = canvas != nullptr ? path.size() - 1 : path.size(); i-- > 0;) {
        if (const RectTransform* rt = path[i].gameObject().GetComponent<RectTransform>()) {
            r = rt->RectIn(r, scale);
        }
    }
    return r;
}

float CanvasScale(Transform node) {
    for (Transform t = node; t; t = t.parent()) {
        if (const Canvas* canvas = t.gameObject().GetComponent<Canvas>()) {
            return canvas->ScaleFactor();
        }
    }
    return 1.0f;
}

} // namespace engine::ui

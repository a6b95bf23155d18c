#pragma once
// Whether a frame needs drawing at all. A screen that waits for the player (the start, win and lose
// panels, the pause) shows the same picture frame after frame, and under a software renderer each
// full-screen picture costs tens of milliseconds of CPU. The gate keeps a copy of the last list
// drawn and its size: a frame whose list and size are the same is skipped (and not presented, so
// the last picture stays on screen). Anything that changes the picture changes the list: a panel
// opening, a hover tint, particles moving, the camera or any ball moving, a resize. What the list
// cannot show (the window uncovered, a picture to save) calls Invalidate().
//
// On a screen that waits for the player the scene behind the panel is held: the balls and meshes
// stay as they were last drawn while they sway in their idle clips, and only the panel, the
// particles, the camera or the size changing draws the screen again (with the scene as it is then).
#include <utility>

#include <glm/vec2.hpp>

#include "engine/render/RenderList.h"

namespace engine {

/// True when the two lists would draw the same picture (every field equal, textures and meshes
/// by identity); with `sceneHeld`, whatever their balls, body shadows and meshes.
bool SameFrame(const RenderList& a, const RenderList& b, bool sceneHeld = false);
/// True when the two lists see their scenes alike: the same sky, camera, light and environment.
bool SameView(const RenderList& a, const RenderList& b);

class RedrawGate {
public:
    bool NeedsDraw(const RenderList& list, glm::ivec2 size, bool sceneHeld = false) const {
        return !valid_ || size != size_ || !SameFrame(list, last_, sceneHeld);
    }
    /// Remembers what was drawn.
    void Drawn(const RenderList& list, glm::ivec2 size) {
        last_ = list;
        size_ = size;
        valid_ = true;
    }
    /// Remembers what was drawn by taking `list` itself, and leaves the list it held before in its
    /// place (to be gathered into next, its storage kept): no copy of thousands of balls a frame.
    void Take(RenderList& list, glm::ivec2 size) {
        std::swap(last_, list);
        size_ = size;
        valid_ = true;
    }
    /// The list drawn last (empty before the first).
    const RenderList& last() const { return last_; }
    /// The next frame is drawn whatever it shows.
    void Invalidate() { valid_ = false; }

private:
    bool valid_ = false;
    glm::ivec2 size_{0};
    RenderList last_;
};

} // namespace engine

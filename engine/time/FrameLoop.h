#pragma once
// The frame order. World::Frame(dt) runs, each frame:
//  1. the physics steps due by the accumulated time (fixed step, 0.02 s by default): for each,
//     pending first-active-frame callbacks, FixedUpdate callbacks, then the physics systems
//     (push moved nodes, step the world, write back dynamic bodies, send trigger entries);
//  2. input sampled (pointer down/up this frame, position, keys) and UI pointer events;
//  3. first-active-frame callbacks of components that have not had one yet, then Update;
//  4. timed routines whose wait is over resume; then tweens advance and their completions run;
//  5. LateUpdate callbacks (then late animation hooks);
//  6. deferred destroys take effect; queued scene loads run;
//  7. render (nothing in headless mode).
// Game time advances by dt at the start of the frame. Each callback pass visits only the components
// whose type overrides that callback (a component leaves a pass's list after its first call to the
// base version), in creation order.
#include "engine/object/World.h"

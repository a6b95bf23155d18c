/*
 * Keeps one process-wide flag, false until SetIdleScreen sets it.
 */
#include "engine/time/FrameRate.h"

namespace engine {

namespace {
bool g_idleScreen = false;
}

void FrameRate::SetIdleScreen(bool idle) {
    g_idleScreen = idle;
}

bool FrameRate::idleScreen() {
    return g_idleScreen;
}

} // namespace engine

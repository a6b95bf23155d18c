#include "engine/services/Analytics.h"

namespace engine {

namespace {
int g_initializeCount = 0;
} // namespace

void Analytics::Initialize() {
    // Deliberately silent: the game's log lines are part of its traces.
    ++g_initializeCount;
}

bool Analytics::IsInitialized() {
    return g_initializeCount > 0;
}
int Analytics::InitializeCount() {
    return g_initializeCount;
}
void Analytics::ResetForTests() {
    g_initializeCount = 0;
}

} // namespace engine

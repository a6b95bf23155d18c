/*
 * Answers the static time queries from one process-wide pointer to a Clock, which is borrowed, not
 * owned. A clock must be made current first, since the queries dereference that pointer.
 */
#include "engine/time/Time.h"

#include "engine/time/Clock.h"

#include <cassert>

namespace engine {
namespace {

const Clock* g_clock = nullptr;

const Clock& CurrentClock() {
    assert(g_clock != nullptr && "no current World: create an engine::World first");
    return *g_clock;
}

} // namespace

const Clock* Clock::Current() {
    return g_clock;
}

// Returning the former clock lets a caller put it back afterwards.
const Clock* Clock::MakeCurrent(const Clock* clock) {
    const Clock* was = g_clock;
    g_clock = clock;
    return was;
}

float Time::time() {
    return static_cast<float>(CurrentClock().time);
}
double Time::timeAsDouble() {
    return CurrentClock().time;
}
float Time::deltaTime() {
    return CurrentClock().deltaTime();
}
float Time::fixedDeltaTime() {
    return CurrentClock().fixedStep;
}
long long Time::frameCount() {
    return CurrentClock().frame;
}
bool Time::inFixedStep() {
    return CurrentClock().inFixed;
}

} // namespace engine

#include "engine/time/Time.h"

#include "engine/object/World.h"

namespace engine {

float Time::time() {
    return static_cast<float>(World::Current().time());
}
double Time::timeAsDouble() {
    return World::Current().time();
}
float Time::deltaTime() {
    return World::Current().deltaTime();
}
float Time::fixedDeltaTime() {
    return World::Current().fixedDeltaTime();
}
long long Time::frameCount() {
    return World::Current().frameCount();
}
bool Time::inFixedStep() {
    return World::Current().inFixedStep();
}

} // namespace engine

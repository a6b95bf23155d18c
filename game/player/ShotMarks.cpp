#include "game/player/ShotMarks.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/time/Time.h"

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(ShotMarks);

void ShotMarks::Show(const engine::Vec3& point, bool took) {
    engine::GameObject go = took ? hitMark : missPuff;
    if (!go) {
        return;
    }
    Mark& m = took ? hit_ : miss_;
    if (!go.activeSelf()) {
        m.size = go.transform().localScale();
    }
    m.age = 0.0f;
    go.transform().SetPosition(point);
    go.transform().SetLocalScale(m.size * 0.6f);
    go.SetActive(true);
}

void ShotMarks::Step(engine::GameObject go, Mark& m, float dt) {
    if (!go || !go.activeSelf()) {
        return;
    }
    m.age += dt;
    if (m.age >= length) {
        go.SetActive(false);
        go.transform().SetLocalScale(m.size);
        return;
    }
    // Swells from 0.6 to 1.4 of its size over its short life.
    go.transform().SetLocalScale(m.size * (0.6f + 0.8f * m.age / length));
}

void ShotMarks::Update() {
    const float dt = engine::Time::deltaTime();
    Step(hitMark, hit_, dt);
    Step(missPuff, miss_, dt);
}

} // namespace Vantrok::GameLogic

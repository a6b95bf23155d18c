#pragma once
// What a shot leaves for the eye: a brief mark at the first ball it took, or a grey "miss" puff
// where it stopped (at the first thing that was not a ball of the gun's colour, on the ground, or
// at the end of its reach). Each mark is an object of the scene, shown, grown and hidden again.
#include "engine/math/Math.h"
#include "engine/object/Component.h"

namespace Vantrok::GameLogic {

class ShotMarks : public engine::Component {
    ENGINE_COMPONENT(ShotMarks)
public:
    engine::GameObject hitMark;
    engine::GameObject missPuff;
    /// How long a mark stays, in seconds.
    float length = 0.25f;

    void Fields(engine::FieldVisitor& v) override {
        v.Field("hitMark", hitMark);
        v.Field("missPuff", missPuff);
        v.Field("length", length);
    }

    /// Shows the hit mark (`took`) or the miss puff at a world point.
    void Show(const engine::Vec3& point, bool took);

protected:
    void Update() override;

private:
    struct Mark {
        float age = 0.0f;
        engine::Vec3 size{1.0f};
    };
    void Step(engine::GameObject go, Mark& m, float dt);
    Mark hit_, miss_;
};

} // namespace Vantrok::GameLogic

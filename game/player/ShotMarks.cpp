/*
 * Turns one ShotView into effects, a sound and a tracer, and runs the gun's kick. Show poses the
 * one tracer object and leaves its length and a zeroed age for Update, which thins it and then
 * hides it, so a new shot takes the tracer over from the last. GunRecoil keeps its own clock,
 * which Show rewinds through Kick.
 */
#include "game/player/ShotMarks.h"

#include "game/core/GameSounds.h"
#include "game/effects/GameEffects.h"

#include "engine/audio/Audio.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Time.h"

#include <glm/geometric.hpp>

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(ShotMarks);
ENGINE_REGISTER_COMPONENT(GunRecoil);

void ShotMarks::Show(ShotView shot) {
    // `shot` is a copy, so moving its start to the drawn muzzle leaves the caller's view as it
    // was.
    if (muzzle) {
        shot.muzzle = muzzle.position();
        // The drawn gun's parts beside the muzzle kick back together.
        if (const engine::Transform model = muzzle.parent()) {
            for (engine::Transform part : model.children()) {
                if (GunRecoil* recoil = part.gameObject().GetComponent<GunRecoil>()) {
                    recoil->Kick();
                }
            }
        }
    }
    GameEffects::MuzzleFlash(shot.muzzle, shot.direction, shot.colour);
    if (shot.how == ShotView::End::Blocked) {
        GameEffects::ShotBlocked(shot.end, shot.blocker, shot.direction);
        engine::Audio::Play(GameSounds::blocked);
    } else if (shot.how == ShotView::End::Missed) {
        GameEffects::ShotMissed(shot.end);
    }
    const engine::Vec3 along = shot.end - shot.muzzle;
    length_ = glm::length(along);
    // Under a millimetre there is no usable direction, and the division by length_ below needs
    // one.
    if (!tracer || length_ < 1e-3f) {
        return;
    }
    engine::Transform t = tracer.transform();
    t.SetPosition(shot.muzzle + along * 0.5f);
    t.SetRotation(engine::LookRotation(along / length_));
    t.SetLocalScale(engine::Vec3(tracerWidth, tracerWidth, length_));
    if (auto* r = tracer.GetComponent<engine::MeshRenderer>()) {
        if (engine::MaterialRef m = r->material(0)) {
            // Mixes 45% white into the colour: pure red becomes (1, 0.45, 0.45).
            m->SetColor("_BaseColor",
                        engine::Color(glm::mix(engine::Vec3(shot.colour), engine::Vec3(1.0f), 0.45f), 1.0f));
        }
    }
    age_ = 0.0f;
    tracer.SetActive(true);
}

void ShotMarks::Update() {
    if (!tracer || !tracer.activeSelf()) {
        return;
    }
    age_ += engine::Time::deltaTime();
    if (age_ >= tracerLength) {
        tracer.SetActive(false);
        return;
    }
    const float w = tracerWidth * (1.0f - 0.75f * age_ / tracerLength);
    tracer.transform().SetLocalScale(engine::Vec3(w, w, length_));
}

float GunRecoil::Offset() const {
    if (length <= 0.0f || age_ >= length) {
        return 0.0f;
    }
    // Back at once, then home on an eased curve.
    const float u = age_ / length;
    const float back = 1.0f - u;
    // Squaring makes the return fast at first and soft at the end: halfway, 0.022 * 0.25 leaves
    // 5.5 mm.
    return distance * back * back;
}

void GunRecoil::Start() {
    rest_ = transform().localPosition();
}

void GunRecoil::Update() {
    // Set from the rest position, not the current one, so repeated kicks cannot add up to a drift.
    transform().SetLocalPosition(rest_ - engine::Vec3(0.0f, 0.0f, Offset()));
    age_ += engine::Time::deltaTime();
}

} // namespace Vantrok::GameLogic

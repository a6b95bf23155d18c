/*
 * Clones ball templates onto a skeleton joint in rings, lines and zig-zag rows, and adds the
 * single head ball. Each layout works out positions and passes them to GenerateBall, which clones,
 * places and registers one ball with the body; the head ball takes its own path. The class keeps
 * no state: the holder, the template and the layer found during a run are cached in the body's
 * `generationCache`. The body's `generationFailed` flag ends the run, so one bad template gives
 * one warning and not one per ball.
 */
#include "game/enemies/GenerateCircleHelper.h"

#include "game/core/GameMgr.h"
#include "game/core/ResourceMgr.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/IBodyBall.h"

#include "engine/object/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/services/Log.h"

#include <cmath>
#include <string>

namespace Helper {

using Vantrok::GameLogic::EnemyBallBody;
using Vantrok::GameLogic::IBodyBall;

namespace {
constexpr const char* kHolderName = "BallParent";
constexpr const char* kHeadBallPath = "Prefabs/Ball/HeadBall";
constexpr float kPi = 3.1415927f;

// The holder the generation run has already found or made for this joint, if any.
engine::Transform CachedHolder(engine::Transform joint, const EnemyBallBody& body) {
    // The parent test matters because the cache belongs to the body: a holder left from another
    // joint must not receive this joint's balls.
    const engine::Transform h = body.generationCache.holder;
    return h && h.parent() == joint ? h : engine::Transform{};
}
} // namespace

const char* GenerateCircleHelper::BallTemplatePath(ColorEeum color) {
    switch (color) {
    case ColorEeum::Red:
        return "Prefabs/Ball/RedBall";
    case ColorEeum::Blue:
        return "Prefabs/Ball/BlueBall";
    case ColorEeum::Green:
        return "Prefabs/Ball/GreenBall";
    case ColorEeum::Pink:
        return "Prefabs/Ball/PinkBall";
    }
    return nullptr;
}

engine::Transform GenerateCircleHelper::GetBallParent(engine::Transform joint) {
    // An existing holder is reused, so several layouts on one joint share it and calling this
    // again adds no second node.
    if (engine::Transform holder = joint.Find(kHolderName)) {
        return holder;
    }
    // On the joint, but with world-aligned axes and unit world scale at this moment, so the layouts'
    // offsets are world units along world axes; afterwards the holder moves with the joint.
    engine::GameObject go = engine::World::Current().CreateObject(kHolderName, joint);
    engine::Transform holder = go.transform();
    holder.SetRotation(engine::IdentityQuat());
    const engine::Vec3 s = joint.lossyScale();
    // The inverse of the joint's world scale cancels it: a joint scaled by 2 gets a holder scale
    // of 0.5. An axis of scale 0 has no inverse and takes 1 instead.
    holder.SetLocalScale(engine::Vec3(s.x != 0.0f ? 1.0f / s.x : 1.0f, s.y != 0.0f ? 1.0f / s.y : 1.0f,
                                      s.z != 0.0f ? 1.0f / s.z : 1.0f));
    holder.SetLocalPosition(engine::Vec3(0.0f));
    return holder;
}

engine::GameObject GenerateCircleHelper::GenerateBall(engine::Transform joint, const engine::Vec3& centerpos,
                                                      bool self, EnemyBallBody& body) {
    // Once set, the flag turns every further call for this body into a no-op that returns an empty
    // object.
    if (body.generationFailed) {
        return {};
    }
    const char* path = BallTemplatePath(body.enemyColor);
    if (path == nullptr) {
        // Reported once per body by GenerateBody.
        body.generationFailed = true;
        return {};
    }
    EnemyBallBody::GenerationCache& cache = body.generationCache;
    engine::Transform holder = CachedHolder(joint, body);
    // Callers make the holder beforehand, so Find picks up the one on this joint and caches it for
    // the following balls.
    if (!holder) {
        holder = joint.Find(kHolderName);
        cache.holder = holder;
    }
    engine::GameObject ball;
    if (cache.ballTemplate && holder) {
        ball = engine::Instantiate(cache.ballTemplate, &holder, false);
    } else {
        // The first ball of the run goes the checked way (a missing template is reported there).
        ball = Mgr::ResourceMgr::Instance().CreateSceneObject(path, holder, false);
        // The template is cached only after a checked clone has worked; from then on the balls of
        // this body are instantiated straight from it.
        if (ball) {
            cache.ballTemplate = Mgr::ResourceMgr::Instance().Load<engine::GameObject>(path, false);
        }
    }
    if (!ball) {
        engine::Log::Warning(
            "{}: ball template \"{}\" cannot be cloned; the rest of this body is not generated",
            body.Describe(), path);
        body.generationFailed = true;
        return {};
    }
    engine::Transform t = ball.transform();
    // Both branches reset the rotation, one relative to the holder and one in world space, so the
    // template's own rotation has no effect.
    if (self) {
        t.SetLocalPosition(centerpos);
        t.SetLocalRotation(engine::IdentityQuat());
    } else {
        t.SetPosition(centerpos);
        t.SetRotation(engine::IdentityQuat());
    }
    // The component registered under kTypeName has to implement IBodyBall, as the result of the
    // cast is used directly.
    dynamic_cast<IBodyBall*>(ball.AddComponentByName(IBodyBall::kTypeName))->JoinBody(body, body.enemyColor);
    body.SetBall(ball);
    // A negative layer means it has not been looked up yet; the name is resolved once and the
    // number reused for later balls.
    if (cache.layer < 0) {
        cache.layer = engine::LayerMask::NameToLayer("EnemyBody");
    }
    ball.SetLayer(cache.layer);
    return ball;
}

void GenerateCircleHelper::Ring(engine::Transform joint, const engine::Vec3& centerpos, int count,
                                float radius, bool vertical, EnemyBallBody& body) {
    // Both bounds protect the integer division below: a count of 0 would divide by zero, and one
    // above 360 would give step 0 and a loop that never ends.
    if (count < 1 || count > 360) {
        engine::Log::Warning("{}: a ring of {} balls is outside 1..360; the ring is left out",
                             body.Describe(), count);
        return;
    }
    // Whole-degree division, so the number of balls can exceed `count`. With 8 the step is 45 and
    // 8 balls are laid; with 7 it is 51 and the angles 0, 51 up to 357 give 8 balls.
    const float step = static_cast<float>(360 / count);
    for (float angle = 0.0f; angle < 360.0f; angle += step) {
        const float radians = angle * kPi / 180.0f;
        const float c = std::cos(radians);
        const float s = std::sin(radians);
        // The first ball makes or finds the holder and stores it in the cache; later balls of the
        // ring pass this test.
        if (!CachedHolder(joint, body)) {
            body.generationCache.holder = GetBallParent(joint);
        }
        // Angle 0 has cosine 1 and sine 0, so the first ball lies at +X in a horizontal ring and
        // at +Y in a vertical one. With count 4 the horizontal ring goes on to +Z, -X and -Z.
        const engine::Vec3 p =
            vertical ? engine::Vec3(centerpos.x, centerpos.y + c * radius, centerpos.z + s * radius)
                     : engine::Vec3(centerpos.x + c * radius, centerpos.y, centerpos.z + s * radius);
        GenerateBall(joint, p, false, body);
        if (body.generationFailed) {
            return;
        }
    }
}

void GenerateCircleHelper::GenerateCircle(engine::Transform joint, const engine::Vec3& centerpos, int count,
                                          float radius, EnemyBallBody& body) {
    Ring(joint, centerpos, count, radius, false, body);
}

void GenerateCircleHelper::GenerateCircleV(engine::Transform joint, const engine::Vec3& centerpos, int count,
                                           float radius, EnemyBallBody& body) {
    Ring(joint, centerpos, count, radius, true, body);
}

void GenerateCircleHelper::GenerateLine(engine::Transform joint, const engine::Vec3& centerpos, int count,
                                        Dir dir, EnemyBallBody& body) {
    // The holder is made before any ball because GenerateBall only looks for it. It also stays
    // when the direction lays no balls.
    GetBallParent(joint);
    // This joint ignores both `count` and `dir`.
    if (joint.name() == "Head_M") {
        GenerateBall(joint, centerpos, true, body);
        return;
    }
    // These positions start at the holder's origin and do not use `centerpos`. Three balls to the
    // Right sit at x 0, -0.05 and -0.10, all at z -0.04.
    for (int i = 0; i < count && !body.generationFailed; ++i) {
        const float fi = static_cast<float>(i);
        switch (dir) {
        case Dir::Right:
            GenerateBall(joint, engine::Vec3(-0.05f * fi, 0.0f, -0.04f), true, body);
            break;
        case Dir::Left:
            GenerateBall(joint, engine::Vec3(0.05f * fi, 0.0f, -0.04f), true, body);
            break;
        case Dir::Down:
            // The first gap is wider than the others: y runs 0, -0.06, -0.10, -0.14.
            GenerateBall(joint, i == 0 ? engine::Vec3(0.0f) : engine::Vec3(0.0f, -0.02f - 0.04f * fi, 0.0f),
                         true, body);
            break;
        default:
            return;
        }
    }
}

void GenerateCircleHelper::GenerateRow(engine::Transform joint, const engine::Vec3& /*centerpos*/, int count,
                                       Dir dir, float span, EnemyBallBody& body) {
    GetBallParent(joint);
    if (dir != Dir::Front) {
        return;
    }
    for (int i = 0; i < count && !body.generationFailed; ++i) {
        // Even balls go to +span and odd ones to -span while z grows by one span each. With span
        // 0.1 the first three are at (0.1, -0.25), (-0.1, -0.15) and (0.1, -0.05) in x and z.
        const float x = i % 2 == 0 ? span : -span;
        GenerateBall(joint, engine::Vec3(x, -0.1f, static_cast<float>(i) * span - span - 0.15f), true, body);
    }
}

void GenerateCircleHelper::GenerateHeadBall(engine::Transform joint, const engine::Vec3& centerpos,
                                            EnemyBallBody& body) {
    engine::Transform holder = GetBallParent(joint);
    // A failure here returns without setting `generationFailed`, so the body's other balls can
    // still be generated.
    engine::GameObject head = Mgr::ResourceMgr::Instance().CreateSceneObject(kHeadBallPath, holder, false);
    if (!head) {
        engine::Log::Warning("{}: head ball template \"{}\" cannot be cloned; the enemy has no face",
                             body.Describe(), kHeadBallPath);
        return;
    }
    // A missing renderer, material slot or GameMgr costs only the colour; the head ball still
    // joins the body below.
    engine::MeshRenderer* renderer = head.GetComponentInChildren<engine::MeshRenderer>(true);
    engine::MaterialRef face = renderer != nullptr ? renderer->material(1) : nullptr;
    if (face == nullptr) {
        engine::Log::Warning("{}: head ball \"{}\" has no second material slot; its colour is left as it is",
                             body.Describe(), kHeadBallPath);
    } else if (Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get()) {
        face->SetColor("_Color", gm->ColorOf(body.enemyColor));
    } else {
        engine::Log::Warning("{}: no GameMgr, so the head ball keeps its template colour", body.Describe());
    }
    dynamic_cast<IBodyBall*>(head.AddComponentByName(IBodyBall::kTypeName))->JoinBody(body, body.enemyColor);
    engine::Transform t = head.transform();
    t.SetLocalPosition(centerpos);
    t.SetLocalEulerAngles(engine::Vec3(-90.0f, 0.0f, -180.0f));
    // When the body's enemy is gone the head ball stays in place but is recorded nowhere by this
    // method.
    if (Vantrok::GameLogic::Enemey* enemy = body.enemyGo.Get()) {
        enemy->headBall = head;
    }
}

} // namespace Helper

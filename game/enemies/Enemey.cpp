/*
 * Runs an enemy built from ball-covered joints, from its set-up to its death. Start gives each
 * joint record that has a node an EnemyBallBody and keeps the bodies in generateBallBodies at
 * their record's index. GetEnemyState takes one of these bodies and decides from its joint and
 * disperse state whether the enemy goes prone, falls apart through DisperseAllBall, or dies
 * because nothing is left. ChangeEmotion and StopMove stand apart from that path and act on the
 * head ball and on the "Character Controller" child.
 */
#include "game/enemies/Enemey.h"

#include "game/core/GameSounds.h"
#include "game/core/TransformHelper.h"
#include "game/effects/GameEffects.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyMove.h"
#include "game/enemies/EnemyPlayAnimation.h"

#include "engine/audio/Audio.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderResources.h"
#include "engine/services/Events.h"
#include "engine/services/Log.h"

#include <string>

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(Enemey);

namespace {
// The head of every warning about an enemy: enemy "name".
engine::About Named(const Enemey& enemy) {
    return {"enemy", enemy.gameObject().name()};
}

constexpr const char* kAngryFace = "Emoticon/1";
constexpr const char* kCryFace = "Emoticon/2";

// The middle of what is left of the enemy's body (a metre above its feet when nothing is).
engine::Vec3 CentreOfWhatIsLeft(const Enemey& enemy) {
    engine::Vec3 centre(0.0f);
    int n = 0;
    // References that no longer resolve are skipped and not counted, so the divisor matches the
    // sum: two bodies at heights 1 and 2 give 1.5. A count of zero takes the fallback, which also
    // avoids a division by zero.
    for (const auto& ref : enemy.generateBallBodies) {
        if (const EnemyBallBody* body = ref.Get()) {
            centre += body->transform().position();
            ++n;
        }
    }
    return n > 0 ? centre / static_cast<float>(n) : enemy.transform().position() + engine::Vec3(0, 1, 0);
}
} // namespace

void Enemey::Fields(engine::FieldVisitor& v) {
    v.List("jointInfos", jointInfos);
    v.Field("ragdoll", ragdoll);
    v.Enum("colorEeum", colorEeum, kColorEeumNames);
    v.Field("enemyAnimation", enemyAnimation);
    v.List("generateBallBodies", generateBallBodies);
    v.Enum("enemystate", enemystate, kEnemyStateNames);
    v.Field("headBall", headBall);
    v.Enum("enemyEmotionState", enemyEmotionState, kEnemyEmotionStateNames);
}

void Enemey::Start() {
    // Replaces whatever state the fields brought in, since Fields visits enemystate too.
    enemystate = EnemyState::Normal;
    enemyAnimation = engine::Ref<EnemyPlayAnimation>(
        Helper::TransformHelper::FindDeepTransform<EnemyPlayAnimation>(transform(), "Animation Controller"));
    if (!enemyAnimation) {
        engine::Log::Warning(Named(*this), "no EnemyPlayAnimation on an \"Animation Controller\" node; it "
                                           "will not walk, go prone or be handed over at its death");
    }
    // A bad colour only warns; the value is still handed to every body below.
    if (!IsValidColor(colorEeum)) {
        engine::Log::Warning(Named(*this), "colour value {} is not a colour (0..3)",
                             static_cast<int>(colorEeum));
    }
    // Fields visits this list as well, so it may already hold entries; leaving them would shift
    // the new bodies away from their records' indexes.
    generateBallBodies.clear();
    for (size_t i = 0; i < jointInfos.size(); ++i) {
        JointInfo& info = jointInfos[i];
        if (!info.transJoint) {
            // The modulo keeps an out-of-range joint value inside the name table; it affects this
            // message only.
            engine::Log::Warning(
                "{} record {} ({}): no joint node; the record gets no body", Named(*this), i,
                kCharacterJointNames[static_cast<size_t>(info.characterJoint) % kCharacterJointNames.size()]);
            // The empty entry keeps both lists in step. If record 1 of three has no node, record
            // 2's body still sits at index 2, where DisperseAllBall looks up its disperseTimer.
            generateBallBodies.emplace_back();
            continue;
        }
        EnemyBallBody* body = info.transJoint.gameObject().AddComponent<EnemyBallBody>();
        body->ballCount = info.ballCount;
        body->transJoint = info.transJoint;
        body->ringCount = info.ringCount;
        body->characterJoint = info.characterJoint;
        body->enemyGo = engine::Ref<Enemey>(this);
        body->enemyColor = colorEeum;
        // The record is named by enemy and index rather than by address, so the reference does not
        // depend on where jointInfos keeps its elements.
        body->jointInfo = JointInfoRef{engine::Ref<Enemey>(this), static_cast<int>(i)};
        generateBallBodies.emplace_back(body);
    }
}

// An empty list also gives true, as no body is left to hold the enemy up.
bool Enemey::IsAllDisperse() const {
    for (const engine::Ref<EnemyBallBody>& ref : generateBallBodies) {
        // A record without a body has nothing to lose: it counts as dispersed.
        if (const EnemyBallBody* b = ref.Get();
            b != nullptr && b->disperseState != EnemyDisperseState::Disperse) {
            return false;
        }
    }
    return true;
}

void Enemey::GetEnemyState(EnemyBallBody& body) {
    if (enemystate == EnemyState::Death) {
        return;
    }
    const bool dispersed = body.disperseState == EnemyDisperseState::Disperse;
    // Going prone is an event, a sound and an animation; enemystate does not change, so a later
    // call can still bring Death. Joints other than the knees and the spine go straight to the
    // test of all bodies.
    if (body.characterJoint == CharacterJoint::Knee_L || body.characterJoint == CharacterJoint::Knee_R) {
        if (dispersed) {
            engine::Events::Emit("enemy_state", {{"enemy", gameObject().name()}, {"state", "Prone"}});
            engine::Audio::Play(GameSounds::prone);
            if (EnemyPlayAnimation* anim = enemyAnimation.Get()) {
                anim->Prone();
            }
            return;
        }
    } else if (body.characterJoint == CharacterJoint::Spine && dispersed) {
        DisperseAllBall();
        return;
    }
    if (IsAllDisperse()) {
        // Set before the event and the animation, so anything they trigger that calls
        // GetEnemyState returns at once.
        enemystate = EnemyState::Death;
        engine::Events::Emit("enemy_state", {{"enemy", gameObject().name()}, {"state", "Death"}});
        if (EnemyPlayAnimation* anim = enemyAnimation.Get()) {
            anim->Death();
        }
    }
}

void Enemey::DisperseAllBall() {
    GameEffects::EnemyFallsApart(CentreOfWhatIsLeft(*this), colorEeum);
    engine::Audio::Play(GameSounds::fall_apart);
    for (size_t i = 0; i < generateBallBodies.size(); ++i) {
        EnemyBallBody* body = generateBallBodies[i].Get();
        if (body != nullptr && i < jointInfos.size()) {
            // The coroutines run on the enemy, each with its own record's timer, so the parts can
            // fall at different moments.
            StartCoroutine(body->DelayDisperseBall(jointInfos[i].disperseTimer));
        }
    }
    if (headBall) {
        headBall.SetActive(false);
    } else {
        engine::Log::Warning(Named(*this), "falls apart without a head ball to hide");
    }
    engine::Events::Emit("enemy_state", {{"enemy", gameObject().name()}, {"state", "Death"}});
    if (EnemyPlayAnimation* anim = enemyAnimation.Get()) {
        anim->Death();
    }
    // From here on GetEnemyState ignores the bodies that are still dispersing, so the death is not
    // announced a second time.
    enemystate = EnemyState::Death;
}

void Enemey::ChangeEmotion(EnemyEmotionState emotion) {
    // Cry is final: no later emotion replaces it. Without a head ball the call leaves before
    // recording anything, so the same emotion can still take effect later.
    if (emotion == enemyEmotionState || enemyEmotionState == EnemyEmotionState::Cry || !headBall) {
        return;
    }
    enemyEmotionState = emotion;
    // Going back to Normal only updates the record; the last face texture stays. An angry face
    // asked for after that counts as a change and plays Hit again.
    if (emotion == EnemyEmotionState::Normal) {
        return;
    }
    engine::MeshRenderer* renderer = headBall.GetComponentInChildren<engine::MeshRenderer>(true);
    engine::MaterialRef face = renderer != nullptr ? renderer->material(0) : nullptr;
    const char* path = emotion == EnemyEmotionState::Cry ? kCryFace : kAngryFace;
    if (face == nullptr) {
        engine::Log::Warning(Named(*this), "head ball \"{}\" has no renderer material to show the face on",
                             headBall.name());
    } else if (engine::TextureRef texture = engine::LoadTextureResource(path)) {
        // The renderer's cache decodes each face once for the run.
        face->SetTexture("_BaseMap", texture);
    } else {
        engine::Log::Warning(Named(*this), "no face texture at \"{}\"; the face stays as it is", path);
    }
    // This runs even when the face could not be changed above, so a missing texture costs only the
    // picture. Cry tilts the head, while the other emotion plays the hit animation.
    if (emotion == EnemyEmotionState::Cry) {
        headBall.transform().SetLocalEulerAngles(engine::Vec3(-40.0f, 0.0f, -180.0f));
    } else if (EnemyPlayAnimation* anim = enemyAnimation.Get()) {
        anim->Hit();
    }
}

// The mover and the collider are handled separately: if one is missing, the other is still
// switched off.
void Enemey::StopMove() {
    engine::Transform controller = transform().Find("Character Controller");
    if (!controller) {
        engine::Log::Warning(Named(*this), "StopMove finds no direct child \"Character Controller\"");
        return;
    }
    if (EnemyMove* move = controller.gameObject().GetComponent<EnemyMove>()) {
        move->isMove = false;
    }
    if (engine::BoxCollider* box = controller.gameObject().GetComponent<engine::BoxCollider>()) {
        box->SetEnabled(false);
    }
}

} // namespace Vantrok::GameLogic

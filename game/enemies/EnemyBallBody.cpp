/*
 * Builds the balls around one skeleton joint and decides when enough of them are gone for the
 * joint to count as dispersed. Start prepares the body, then either runs GenerateBody or leaves
 * that to the level. GenerateBody hands the body itself to the layout helper and afterwards stores
 * the size of the ball list in allBallCount. RemoveBall measures a spine's losses against that
 * number, so generation must be complete before balls are taken away. The dispersal state is kept
 * twice, in the body and in the enemy's joint record, and both must change together.
 */
#include "game/enemies/EnemyBallBody.h"

#include "game/core/GameSounds.h"
#include "game/core/UpCalls.h"
#include "game/effects/GameEffects.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/GenerateCircleHelper.h"
#include "game/enemies/IBodyBall.h"

#include "engine/audio/Audio.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/services/Events.h"
#include "engine/services/Log.h"

#include <algorithm>

namespace Vantrok::GameLogic {

ENGINE_REGISTER_COMPONENT(EnemyBallBody);

using Helper::GenerateCircleHelper;

namespace {
constexpr int kMaxRings = EnemyBallBody::kMaxRingCount;

// Gives an empty name once the enemy is gone, so RemoveBall can still send its event.
std::string NameOf(const engine::Ref<Enemey>& enemy) {
    const Enemey* e = enemy.Get();
    return e != nullptr ? e->gameObject().name() : std::string();
}

// The cast to size_t turns a negative value into a huge one, so the single upper check covers both
// ends: -1 yields "?".
const char* JointName(CharacterJoint j) {
    const auto i = static_cast<size_t>(j);
    return i < kCharacterJointNames.size() ? kCharacterJointNames[i] : "?";
}

// Only decides whether a bad ringCount gets a warning; the layout is chosen by the switches in
// GenerateBody. A new ring kind has to be added in both places.
bool IsRingLayout(CharacterJoint j) {
    switch (j) {
    case CharacterJoint::Head:
    case CharacterJoint::Chest:
    case CharacterJoint::Shoulder_L:
    case CharacterJoint::Wrist_L:
    case CharacterJoint::Hip_L:
    case CharacterJoint::Knee_L:
    case CharacterJoint::Shoulder_R:
    case CharacterJoint::Wrist_R:
    case CharacterJoint::Hip_R:
    case CharacterJoint::Knee_R:
    case CharacterJoint::Spine:
        return true;
    default:
        return false;
    }
}

// The same for kinds laid out from ballCount. Toes and None are in neither group, so their counts
// are not reported.
bool IsCountLayout(CharacterJoint j) {
    switch (j) {
    case CharacterJoint::Neck:
    case CharacterJoint::Elbow_L:
    case CharacterJoint::Elbow_R:
    case CharacterJoint::Ankle_L:
    case CharacterJoint::Ankle_R:
        return true;
    default:
        return false;
    }
}
} // namespace

// Looks the record up by index on each call, so growth of jointInfos does not break the reference.
// The returned pointer is only good until that vector changes; callers fetch it, test it for null
// and use it at once.
JointInfo* JointInfoRef::Get() const {
    Enemey* e = enemy.Get();
    if (e == nullptr || index < 0 || static_cast<size_t>(index) >= e->jointInfos.size()) {
        return nullptr;
    }
    return &e->jointInfos[static_cast<size_t>(index)];
}

void EnemyBallBody::Fields(engine::FieldVisitor& v) {
    v.Enum("characterJoint", characterJoint, kCharacterJointNames);
    v.Enum("disperseState", disperseState, kEnemyDisperseStateNames);
    v.Field("transJoint", transJoint);
    v.Field("ringCount", ringCount);
    v.Field("ballCount", ballCount);
    v.List("listBallSript", listBallSript);
    v.Enum("enemyColor", enemyColor, kColorEeumNames);
    v.Field("enemyGo", enemyGo);
    v.Field("jointInfo", jointInfo.index);
    v.Field("allBallCount", allBallCount);
}

std::string EnemyBallBody::Describe() const {
    const Enemey* e = enemyGo.Get();
    const std::string enemyName = e != nullptr ? e->gameObject().name() : gameObject().name();
    const int kind = static_cast<int>(characterJoint);
    const char* kindName =
        kind >= 0 && kind < static_cast<int>(kCharacterJointNames.size()) ? kCharacterJointNames[kind] : "?";
    return fmt::format("{} record {} ({})", engine::About{"enemy", enemyName}, jointInfo.index, kindName);
}

void EnemyBallBody::Start() {
    if (!transJoint) {
        transJoint = transform();
    }
    // Entries left in the list would be counted in allBallCount and distort the spine's share.
    listBallSript.clear();
    // The joint and the list are prepared before this test, so a deferred body is ready when
    // GenerateBody is called later.
    if (Mgr::LevelStartCalls::DeferBody(*this)) {
        return; // made while the level waits for its start tap, or at that tap
    }
    GenerateBody();
}

void EnemyBallBody::GenerateBody() {
    generationCache = {};
    struct DropCache {
        // The destructor empties the cache on every way out, including the early return for a bad
        // colour.
        GenerationCache& cache;
        ~DropCache() { cache = {}; }
    } dropCache{generationCache};
    if (!IsValidColor(enemyColor)) {
        engine::Log::Warning("{}: colour value {} is not a colour (0..3); no balls are made", Describe(),
                             static_cast<int>(enemyColor));
        allBallCount = 0;
        return;
    }
    if (IsRingLayout(characterJoint) && (ringCount <= 0 || ringCount > kMaxRings)) {
        engine::Log::Warning("{}: ring count {} is outside 1..360; no rings are made", Describe(), ringCount);
    }
    if (IsCountLayout(characterJoint) && ballCount < 0) {
        engine::Log::Warning("{}: ball count {} is negative; no balls are made", Describe(), ballCount);
    } else if (IsCountLayout(characterJoint) && ballCount > kMaxBallCount) {
        engine::Log::Warning("{}: ball count {} is more than {}; no balls are made", Describe(), ballCount,
                             kMaxBallCount);
    }
    // A value above the limit becomes 0 rather than being cut to the limit: 200 balls are made as
    // asked, 201 gives none.
    const int count = ballCount > kMaxBallCount ? 0 : ballCount;
    const int rings = ringCount > kMaxRings ? 0 : ringCount;
    const engine::Transform joint = transJoint;
    // The flag is tested before each ring, so no further ring is begun after a ball could not be
    // cloned.
    for (int i = 0; i < rings && !generationFailed; ++i) {
        const engine::Vec3 P = joint.position();
        const float fi = static_cast<float>(i);
        switch (characterJoint) {
        case CharacterJoint::Head:
            GenerateCircleHelper::GenerateCircle(joint, P + engine::Vec3(0.0f, -0.04f * fi, 0.0f), 4, 0.03f,
                                                 *this);
            break;
        // Both numbers grow with the ring while the height drops: i = 0 passes 4 and 0.03 at y +
        // 0.08, i = 2 passes 12 and 0.09 at y + 0.02.
        case CharacterJoint::Chest:
            GenerateCircleHelper::GenerateCircle(joint,
                                                 engine::Vec3(P.x, (P.y - 0.03f * fi) + 0.08f, P.z + 0.015f),
                                                 4 * (i + 1), 0.03f * (fi + 1.0f), *this);
            break;
        // Left arm rings step along +x and right arm rings along -x. For i = 2 the offset is 0.08
        // and the last number has shrunk from 0.03 to 0.024.
        case CharacterJoint::Shoulder_L:
            GenerateCircleHelper::GenerateCircleV(joint, P + engine::Vec3(0.04f * fi, 0.0f, 0.0f), 5,
                                                  0.03f - 0.003f * fi, *this);
            break;
        case CharacterJoint::Wrist_L:
            GenerateCircleHelper::GenerateCircleV(joint, P + engine::Vec3(0.04f * fi, 0.0f, 0.0f), 4, 0.03f,
                                                  *this);
            break;
        case CharacterJoint::Hip_L:
            GenerateCircleHelper::GenerateCircle(joint, P + engine::Vec3(-0.02f, -0.05f * fi, 0.0f), 4, 0.04f,
                                                 *this);
            break;
        case CharacterJoint::Knee_L:
            GenerateCircleHelper::GenerateCircle(joint, P + engine::Vec3(-0.02f, -0.05f * fi, 0.04f), 4,
                                                 0.03f - 0.003f * fi, *this);
            break;
        case CharacterJoint::Shoulder_R:
            GenerateCircleHelper::GenerateCircleV(joint, P + engine::Vec3(-0.04f * fi, 0.0f, 0.0f), 5,
                                                  0.03f - 0.003f * fi, *this);
            break;
        case CharacterJoint::Wrist_R:
            GenerateCircleHelper::GenerateCircleV(joint, P + engine::Vec3(-0.04f * fi, 0.0f, 0.0f), 4,
                                                  0.03f - 0.003f * fi, *this);
            break;
        case CharacterJoint::Hip_R:
            GenerateCircleHelper::GenerateCircle(joint, P + engine::Vec3(0.02f, -0.05f * fi, 0.0f), 6, 0.04f,
                                                 *this);
            break;
        case CharacterJoint::Knee_R:
            GenerateCircleHelper::GenerateCircle(joint, P + engine::Vec3(0.02f, -0.05f * fi, 0.04f), 4,
                                                 0.03f - 0.003f * fi, *this);
            break;
        // Rings start above the joint and work down: i = 0 lies at +0.2 with 0.117, i = 4 at +0.02
        // with 0.105, and from i = 5 on they lie below it.
        case CharacterJoint::Spine:
            GenerateCircleHelper::GenerateCircle(joint, P + engine::Vec3(0.0f, 0.2f - 0.045f * fi, 0.0f), 16,
                                                 0.12f - 0.003f * (fi + 1.0f), *this);
            break;
        default:
            break;
        }
    }
    // Runs once per body, not once per ring, so a head gets its head ball even with no rings. The
    // vectors here leave out the joint position that the rings add.
    switch (characterJoint) {
    case CharacterJoint::Head:
        GenerateCircleHelper::GenerateHeadBall(joint, engine::Vec3(0.0f), *this);
        break;
    case CharacterJoint::Neck:
        GenerateCircleHelper::GenerateLine(joint, engine::Vec3(0.0f, -0.5f, 0.0f), count, Dir::Down, *this);
        break;
    case CharacterJoint::Elbow_L:
        GenerateCircleHelper::GenerateLine(joint, engine::Vec3(0.0f, 0.0f, 0.1f), count, Dir::Left, *this);
        break;
    case CharacterJoint::Elbow_R:
        GenerateCircleHelper::GenerateLine(joint, engine::Vec3(0.0f, 0.0f, 0.1f), count, Dir::Right, *this);
        break;
    case CharacterJoint::Ankle_L:
    case CharacterJoint::Ankle_R:
        GenerateCircleHelper::GenerateRow(joint, engine::Vec3(0.0f), count, Dir::Front, 0.02f, *this);
        break;
    // Toes get no balls, so no removal could ever disperse them. They count as dispersed from the
    // start; otherwise the enemy could never have all its bodies dispersed.
    case CharacterJoint::Toes_L:
    case CharacterJoint::Toes_R:
        disperseState = EnemyDisperseState::Disperse;
        if (JointInfo* info = jointInfo.Get()) {
            info->disperseState = EnemyDisperseState::Disperse;
        }
        break;
    default:
        break;
    }
    allBallCount = static_cast<int>(listBallSript.size());
}

// A ball listed twice would count double in allBallCount, and one removal would leave its second
// entry behind.
void EnemyBallBody::SetBall(engine::GameObject go) {
    if (std::find(listBallSript.begin(), listBallSript.end(), go) == listBallSript.end()) {
        listBallSript.push_back(go);
    }
}

// Erasing keeps the order of the remaining balls, which DelayDisperse turns into release times. An
// unlisted ball is ignored.
void EnemyBallBody::Remove(engine::GameObject go) {
    auto it = std::find(listBallSript.begin(), listBallSript.end(), go);
    if (it != listBallSript.end()) {
        listBallSript.erase(it);
    }
}

// The ball leaves the list before the rule is applied, so the rule sees what remains. Once the
// body has dispersed, later removals stop at the first test, so the effect, sound and event happen
// only once.
void EnemyBallBody::RemoveBall(engine::GameObject go) {
    Remove(go);
    if (disperseState == EnemyDisperseState::Disperse) {
        return;
    }
    bool disperses = false;
    // The spine gives way before it is empty: of 80 balls, 33 left (0.4125) still hold, 32 left
    // (0.4) disperse it. Other kinds must lose every listed ball, and None never disperses.
    if (characterJoint == CharacterJoint::Spine) {
        // An empty spine (0 of 0) has no share left to compare: it never disperses by removal.
        disperses = allBallCount > 0 &&
                    static_cast<float>(listBallSript.size()) / static_cast<float>(allBallCount) <= 0.4f;
    } else if (characterJoint != CharacterJoint::None) {
        disperses = listBallSript.empty();
    }
    if (disperses) {
        GameEffects::PartDisperses(transform().position(), enemyColor);
        engine::Audio::Play(GameSounds::disperse);
        disperseState = EnemyDisperseState::Disperse;
        engine::Events::Emit("disperse", {{"enemy", NameOf(enemyGo)}, {"joint", JointName(characterJoint)}});
        if (JointInfo* info = jointInfo.Get()) {
            info->disperseState = EnemyDisperseState::Disperse;
        }
    }
    // Comes last so that the enemy finds both copies of the state up to date. It is also told of
    // removals that do not disperse the body.
    if (Enemey* e = enemyGo.Get()) {
        e->GetEnemyState(*this);
    }
}

engine::Routine EnemyBallBody::DelayDisperseBall(float timer) {
    return DelayDisperse(engine::Ref<EnemyBallBody>(this), timer);
}

// Static, so the suspended routine holds its own Ref and timer instead of a bare `this` that could
// dangle during the wait.
engine::Routine EnemyBallBody::DelayDisperse(engine::Ref<EnemyBallBody> ref, float timer) {
    co_await engine::WaitForSeconds(timer);
    // The routine belongs to the enemy; the body may have gone on its own in the meantime.
    EnemyBallBody* body = ref.Get();
    if (body == nullptr) {
        co_return;
    }
    // Counts down and checks the index again each round, so the loop stays in bounds even if
    // releasing a ball shortens the list.
    for (int i = static_cast<int>(body->listBallSript.size()) - 1; i >= 0; --i) {
        if (static_cast<size_t>(i) >= body->listBallSript.size()) {
            continue;
        }
        engine::GameObject ball = body->listBallSript[static_cast<size_t>(i)];
        IBodyBall* script = ball ? ball.GetComponent<IBodyBall>() : nullptr;
        if (script != nullptr) {
            // Balls made later go sooner: index 0 waits 0.505 s, index 10 waits 0.405 s and index
            // 50 only 0.005 s.
            const float delay = (static_cast<float>(i) / -100.0f + 0.5f) + 0.005f;
            script->ChangeBallState(delay);
        }
    }
}

} // namespace Vantrok::GameLogic

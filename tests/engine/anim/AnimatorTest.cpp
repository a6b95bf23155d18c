/*
 * Tests the animation stack at two depths: clips parsed from JSON text and sampled directly, then
 * Animator components driven frame by frame in a small world. The fixture writes two clips and a
 * controller into temporary assets and builds a short joint chain; tests set bools, run frames,
 * and read back the state name or the joints' transforms. A frame is a sixtieth of a second, and
 * the frame that takes a transition shows the new state at time 0, so most frame counts are one
 * more than the elapsed time suggests. The last tests cover error reporting and sharing of
 * controllers.
 */
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorSystem.h"
#include "tests/support/JsonSays.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssets.h"
#include "tests/support/WorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace engine;
using testing_support::JsonSays;
using testing_support::LogCapture;
using testing_support::TempAssets;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Swing: the hips turn about Y to 90 at half time and back (the loop closes on the first key);
// they also rise along a position curve. Bend: only the knee, held bent.
constexpr const char* kSwingClip = R"({
  "length": 1.0, "loop": true,
  "joints": {
    "Hips": { "rotation": [[0.0, 0, 0, 0], [0.5, 0, 90, 0]],
              "position": [[0.0, 0, 1, 0], [1.0, 0, 2, 0]] }
  }
})";
// The knee bends at 120 degrees a second, so 0.1 s gives 12 degrees and 0.2 s gives 24; the fade
// test relies on both. With no loop it holds 60 from 0.5 s on.
constexpr const char* kBendClip = R"({
  "length": 0.5, "loop": false,
  "joints": { "Knee": { "rotation": [[0.0, 0, 0, 0], [0.5, 60, 0, 0]] } }
})";
constexpr const char* kController = R"({
  "parameters": ["Go", "Kneel", "Hold"],
  "defaultState": "Idle",
  "states": [
    { "name": "Idle", "clip": { "length": 1.0, "joints": { "Knee": { "rotation": [[0, 10, 0, 0]] } } },
      "transitions": [ { "to": "Walk", "when": ["Go"], "duration": 0 } ] },
    { "name": "Walk", "clip": "Anim/Test/Swing",
      "transitions": [ { "to": "Kneel", "when": ["Kneel"], "duration": 0.2 } ] },
    { "name": "Kneel", "clip": "Anim/Test/Bend",
      "transitions": [ { "to": "Idle", "when": ["!Hold"], "exitTime": 1.0, "duration": 0 } ] },
    { "name": "Down", "clip": "Anim/Test/Bend" }
  ],
  "anyState": [ { "to": "Down", "when": ["Hold", "Kneel"], "duration": 0 } ]
})";

// Turns the forward axis by q and measures its heading in the XZ plane, in degrees from -180 to
// 180. A 90 degree turn about Y takes (0, 0, 1) to (1, 0, 0), and atan2(1, 0) gives 90.
float YawOf(const Quat& q) {
    const Vec3 f = q * Vec3(0, 0, 1);
    return std::atan2(f.x, f.z) * kRad2Deg;
}
// The same for a turn about X. A positive turn dips the forward axis below the horizon, hence the
// minus: at 60 degrees f is about (0, -0.87, 0.5), and atan2(0.87, 0.5) gives 60. It reads true
// pitch only for rotations about X alone, as the knee's are.
float PitchOf(const Quat& q) {
    const Vec3 f = q * Vec3(0, 0, 1);
    return std::atan2(-f.y, f.z) * kRad2Deg;
}

// The tree is Model > Hips > Knee and Other. Clips find joints by these names, so renaming a node
// here detaches it from its curves.
class AnimatorTest : public testing_support::WorldTest {
protected:
    // The model is moved and turned so that local and world poses differ, and Other gets a
    // rotation no clip mentions, so a stray write to either would show. The hips' rest height of
    // 0.9 differs from the 1 where Swing starts, so a curve that is not applied is noticed too.
    void SetUp() override {
        assets.Write("Anim/Test/Swing.json", kSwingClip);
        assets.Write("Anim/Test/Bend.json", kBendClip);
        assets.Write("Anim/Test/Controller.json", kController);
        world.CreateScene("Test");
        model = world.CreateObject("Model");
        model.transform().SetLocalPosition(Vec3(3, 0, 4));
        model.transform().SetLocalRotation(EulerToQuat(Vec3(0, 180, 0)));
        hips = world.CreateObject("Hips", model.transform()).transform();
        hips.SetLocalPosition(Vec3(0, 0.9f, 0));
        knee = world.CreateObject("Knee", hips).transform();
        knee.SetLocalPosition(Vec3(0, -0.4f, 0));
        other = world.CreateObject("Other", hips).transform();
        other.SetLocalRotation(EulerToQuat(Vec3(5, 6, 7)));
    }
    // The path is assigned once AddComponent has returned, so the animator cannot have its
    // controller while it is being added; tests run a frame before they read its state.
    Animator* AddAnimator(GameObject go, const char* controller = "Anim/Test/Controller") {
        Animator* a = go.AddComponent<Animator>();
        a->controller = controller;
        return a;
    }
    TempAssets assets;
    GameObject model;
    Transform hips, knee, other;
};

} // namespace

// Checks play time to clip time mapping together with sampling. At 0.75 s the loop is half way
// from its key of 90 at 0.5 s to the first key, repeated at 1.0 s, so it reads 45; the one-shot
// clip has ended and holds 60. Play time 7.5 s falls at 0.5 s of the eighth loop, which is 90
// again.
TEST(AnimationClipTest, SamplesKeysLinearlyHoldsEndsAndClosesLoops) {
    std::string error;
    auto loop = ParseAnimationClip(kSwingClip, error);
    ASSERT_TRUE(loop) << error;
    auto once = ParseAnimationClip(kBendClip, error);
    ASSERT_TRUE(once) << error;
    const JointCurve& hipsCurve = loop->curves[static_cast<size_t>(loop->FindCurve("Hips"))];
    const JointCurve& kneeCurve = once->curves[0];
    const struct {
        float playTime;
        float loopYaw;   // the looping clip's hips
        float oncePitch; // the one-shot clip's knee
    } cases[] = {
        {0.0f, 0, 0},  {0.25f, 45, 30}, {0.5f, 90, 60}, {0.75f, 45, 60},
        {1.0f, 0, 60}, {1.25f, 45, 60}, {7.5f, 90, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.playTime);
        EXPECT_NEAR(YawOf(loop->SampleRotation(hipsCurve, loop->ClipTime(c.playTime))), c.loopYaw, 0.05f);
        EXPECT_NEAR(PitchOf(once->SampleRotation(kneeCurve, once->ClipTime(c.playTime))), c.oncePitch, 0.05f);
    }
    // Positions: a curve whose last key sits at the clip's end wraps straight to its first key.
    EXPECT_NEAR(loop->SamplePosition(hipsCurve, loop->ClipTime(0.5f)).y, 1.5f, 1e-5f);
    // The height is the first key's 1, not the last key's 2: at exactly one clip length the loop
    // has already started over.
    EXPECT_NEAR(loop->SamplePosition(hipsCurve, loop->ClipTime(1.0f)).y, 1.0f, 1e-5f);
}

// Walks through a cut, a fade and an exit-time return in one session, leaving Go and Kneel set
// throughout.
TEST_F(AnimatorTest, StartsInTheDefaultStateAndTransitionsOnParameters) {
    Animator* a = AddAnimator(model);
    Frames(1);
    EXPECT_EQ(a->currentState(), "Idle");
    Frames(5);
    EXPECT_EQ(a->currentState(), "Idle");
    a->SetBool("Go", true);
    // The new value can be read back at once, but the state changes only when the next frame runs.
    EXPECT_TRUE(a->GetBool("Go"));
    Frames(1);
    EXPECT_EQ(a->currentState(), "Walk");
    EXPECT_FALSE(a->IsInTransition()); // duration 0: a cut
    a->SetBool("Kneel", true);
    Frames(1);
    // The current state is the one being entered as soon as a fade begins, not the one fading out.
    EXPECT_EQ(a->currentState(), "Kneel");
    EXPECT_TRUE(a->IsInTransition());
    // The exit-time rule: back to Idle once the one-shot clip has played through (0.5 s).
    Frames(29);
    // Kneel was entered at time 0, so 29 frames bring it to 29/60 s, about 0.483, just short of
    // the 0.5 s it needs.
    EXPECT_EQ(a->currentState(), "Kneel");
    // The 30th frame reaches 0.5 s. Go is still true, yet the result is Idle and not Walk, so the
    // return does not run on into a second transition in the same frame. One more frame would cut
    // to Walk, which is why the check comes right here.
    Frames(1);
    EXPECT_EQ(a->currentState(), "Idle");
}

// All three bools are set before the same frame, so both Idle's own rule for Go and the any-state
// rule for Hold and Kneel are satisfied and the order of checking decides.
TEST_F(AnimatorTest, AnyStateTransitionsComeFirstAndNeverReenterTheCurrentState) {
    Animator* a = AddAnimator(model);
    Frames(1);
    a->SetBool("Go", true);
    a->SetBool("Kneel", true);
    a->SetBool("Hold", true);
    Frames(1);
    EXPECT_EQ(a->currentState(), "Down"); // not Walk: the any-state rule is checked first
    // The any-state conditions stay true for these 30 frames. Re-entering Down would keep its time
    // near 0, while undisturbed play brings it to about 0.5 s.
    Frames(30);
    EXPECT_EQ(a->currentState(), "Down");
    EXPECT_GT(a->currentStateTime(), 0.45f); // kept playing, not restarted every frame
}

// Checks three kinds of node: joints with curves follow them, joints the current clip leaves out
// return to rest, and nodes without any curve keep their transforms.
TEST_F(AnimatorTest, PosesJointsAndLeavesItsOwnNodeAndOtherNodesAlone) {
    Animator* a = AddAnimator(model);
    const Vec3 ownPos = model.transform().localPosition();
    const Quat ownRot = model.transform().localRotation();
    const Quat otherRot = other.localRotation();
    Frames(1);
    a->SetBool("Go", true);
    Frames(1); // enters Walk at time 0
    EXPECT_NEAR(YawOf(hips.localRotation()), 0.0f, 0.05f);
    EXPECT_NEAR(hips.localPosition().y, 1.0f, 1e-4f);
    Frames(15); // 0.25 s into Walk
    EXPECT_NEAR(YawOf(hips.localRotation()), 45.0f, 0.05f);
    EXPECT_NEAR(hips.localPosition().y, 1.25f, 1e-4f);
    // The knee is not animated by Walk: it is back at its rest pose, not left at Idle's 10 degrees.
    EXPECT_NEAR(PitchOf(knee.localRotation()), 0.0f, 0.05f);
    // No clip here has a position curve for the knee, so its offset from the hips must survive all
    // the posing.
    EXPECT_NEAR(knee.localPosition().y, -0.4f, 1e-6f);
    EXPECT_EQ(model.transform().localPosition(), ownPos);
    EXPECT_LT(AngleBetween(model.transform().localRotation(), ownRot), 1e-3f);
    EXPECT_LT(AngleBetween(other.localRotation(), otherRot), 1e-3f);
    // World pose follows the parent chain (the model is turned 180 degrees).
    EXPECT_NEAR(hips.position().x, 3.0f, 1e-4f);
    // The model stands at height 0, so the hips' world height equals their local 1.25. They lie on
    // the model's turning axis, which is why the half turn leaves x at the model's own 3.
    EXPECT_NEAR(hips.position().y, 1.25f, 1e-4f);
}

// Follows one 0.2 s fade at its start, middle and end, comparing joints with poses blended by hand
// from freshly parsed clips.
TEST_F(AnimatorTest, CrossFadeBlendsFromTheStateItLeaves) {
    Animator* a = AddAnimator(model);
    Frames(1);
    a->SetBool("Go", true);
    // One frame to enter Walk at time 0 and 30 more to reach 0.5 s.
    Frames(31); // Walk at 0.5 s: hips at 90
    EXPECT_NEAR(YawOf(hips.localRotation()), 90.0f, 0.05f);
    a->SetBool("Kneel", true);
    Frames(1); // the fade starts at weight 0: the pose is still Walk's, just past 90
    // Walk has moved on one frame to 31/60 s, about 87 degrees on the way back from 90. A cut to
    // Kneel would have dropped the hips to 0.
    EXPECT_GT(YawOf(hips.localRotation()), 85.0f);
    Frames(6); // 0.1 s of a 0.2 s fade
    // Walk keeps playing underneath (now at 0.5 + 7/60 s); Kneel has no hips curve, so its hips
    // are at rest: half way between the two.
    std::string error;
    auto swing = ParseAnimationClip(kSwingClip, error);
    ASSERT_TRUE(swing) << error;
    // Walk is at 37/60 s, about 69 degrees, and the fade's weight is 0.1 / 0.2 = 0.5, so the
    // expected yaw is about 34.5.
    const Quat walkHips = swing->SampleRotation(swing->curves[0], 0.5f + 7.0f / 60.0f);
    EXPECT_LT(AngleBetween(hips.localRotation(), Nlerp(walkHips, IdentityQuat(), 0.5f)), 0.1f);
    // The knee: rest in Walk, Kneel's curve at 0.1 s (about 12 degrees): half way, about 6.
    auto bend = ParseAnimationClip(kBendClip, error);
    ASSERT_TRUE(bend) << error;
    const Quat kneelKnee = bend->SampleRotation(bend->curves[0], 0.1f);
    // Checks the reference value itself, so that a wrong sample cannot make the blend comparison
    // below pass unnoticed.
    EXPECT_NEAR(PitchOf(kneelKnee), 12.0f, 0.5f);
    EXPECT_LT(AngleBetween(knee.localRotation(), Nlerp(IdentityQuat(), kneelKnee, 0.5f)), 0.05f);
    // Twelve frames after the fade began its 0.2 s are over: Walk no longer contributes, the hips
    // are at rest and the knee has Kneel's full 24 degrees.
    Frames(6);
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_NEAR(YawOf(hips.localRotation()), 0.0f, 0.05f);
    EXPECT_LT(AngleBetween(knee.localRotation(), bend->SampleRotation(bend->curves[0], 0.2f)), 0.05f);
}

// The second frame puts Walk at 1/60 s, about 3 degrees of yaw, so the hips are in motion when the
// animator is switched off. They must freeze there, neither moving on nor going back to rest, and
// move again once it is enabled.
TEST_F(AnimatorTest, DisabledOrInactiveAnimatorsDoNotPose) {
    Animator* a = AddAnimator(model);
    Frames(1);
    a->SetBool("Go", true);
    Frames(2);
    a->SetEnabled(false);
    const Quat held = hips.localRotation();
    Frames(10);
    EXPECT_LT(AngleBetween(hips.localRotation(), held), 1e-4f);
    a->SetEnabled(true);
    Frames(10);
    EXPECT_GT(AngleBetween(hips.localRotation(), held), 1.0f);
}

// The copy is made after the original has run a frame, so it must drive the joints under its own
// root and not those the original already animates. Go is set on the copy alone: parameters and
// state belong to one animator even when the controller path is the same.
TEST_F(AnimatorTest, ClonesAnimateTheirOwnJoints) {
    Animator* a = AddAnimator(model);
    Frames(1);
    GameObject copy = Instantiate(model);
    auto* b = copy.GetComponent<Animator>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->controller, a->controller);
    Transform copyHips = copy.transform().Find("Hips");
    b->SetBool("Go", true);
    // One frame to enter Walk and 15 to reach 0.25 s, hence 45 degrees on the copy; the original
    // stays in Idle, which has no hips curve.
    Frames(16);
    EXPECT_EQ(a->currentState(), "Idle");
    EXPECT_EQ(b->currentState(), "Walk");
    EXPECT_NEAR(YawOf(copyHips.localRotation()), 45.0f, 0.05f);
    EXPECT_NEAR(YawOf(hips.localRotation()), 0.0f, 0.05f);
}

TEST_F(AnimatorTest, UnknownParametersStatesAndJointsAreReportedNotFatal) {
    LogCapture log;
    // The rename comes before the animator is added, so the lookup by name fails from the start.
    // Idle, Kneel and Down all animate "Knee", yet one line is expected after two frames.
    knee.gameObject().SetName("Shin"); // the controller's "Knee" is now missing
    Animator* a = AddAnimator(model);
    Frames(2);
    EXPECT_EQ(log.CountContaining("no joint named \"Knee\""), 1);
    a->SetBool("Run", true);
    // Counted before GetBool asks for the same unknown name, so the line belongs to SetBool.
    EXPECT_EQ(log.CountContaining("no parameter \"Run\""), 1);
    EXPECT_FALSE(a->GetBool("Run"));
    EXPECT_FALSE(a->Play("Fly"));
    EXPECT_EQ(log.CountContaining("no state \"Fly\""), 1);
    // Play needs no condition: Go was never set. It enters Walk at time 0 at once, so 15 frames
    // reach 0.25 s, where a transition would need 16. The joints that do exist are still posed
    // despite the missing knee.
    EXPECT_TRUE(a->Play("Walk"));
    Frames(15);
    EXPECT_NEAR(YawOf(hips.localRotation()), 45.0f, 0.05f);
}

// Each row is a controller file with one fault and the exact line it must produce. Besides the
// message, an animator with such a file must have no asset and no state, and must leave the joints
// alone.
TEST_F(AnimatorTest, InvalidControllerFilesGiveOneLineAndNoPose) {
    assets.Write("Anim/Test/BadClip.json", R"({"joints": 3})");
    // A controller of one state "A" whose inline clip is `clip`.
    const auto withClip = [](const std::string& clip) {
        // The argument is pasted in as raw JSON, so it must be a complete value with its own
        // quotes and braces; "3" makes a clip that is a number.
        return R"({"states": [{"name": "A", "clip": )" + clip + "}]}";
    };
    // A controller of one state "A" (clip Bend) with these transitions.
    const auto withTransitions = [](const std::string& transitions) {
        // "Go" is the one declared parameter and "A" the one state, so other names in a row's
        // transitions are the unknown ones.
        return R"({"parameters": ["Go"], "states": [{"name": "A", "clip": "Anim/Test/Bend", "transitions": )" +
               transitions + "}]}";
    };
    // Messages count from 0: "state 1" is the second state and "rotation key 1" the second key. A
    // state is called by its name once that is known. For broken JSON the parser's own words come
    // from JsonSays, so they are not spelled out here.
    const struct {
        const char* name;
        std::string text;
        std::string problem; // the whole line after "<file>: "
    } cases[] = {
        {"NotJson", "{ states: ", "not valid JSON (" + JsonSays("{ states: ") + ")"},
        {"NotObject", "[1, 2]", "a controller must be a JSON object"},
        {"UnknownKey", R"({"states": [], "layers": 1})", "unknown key \"layers\""},
        {"BadParams", R"({"parameters": ["Go", "!No"]})", "\"parameters\" must be an array of names"},
        {"ParamTwice", R"({"parameters": ["Go", "Go"]})", "parameter \"Go\" is listed twice"},
        {"NoStates", R"({"parameters": ["Go"]})", "\"states\" must be a non-empty array"},
        {"NoName", R"({"states": [{"name": "A", "clip": "Anim/Test/Bend"}, {"clip": "Anim/Test/Bend"}]})",
         "state 1: needs a \"name\""},
        {"TwiceNamed",
         R"({"states": [{"name": "A", "clip": "Anim/Test/Bend"}, {"name": "A", "clip": "Anim/Test/Bend"}]})",
         "state \"A\" is listed twice"},
        {"StateKey", R"({"states": [{"name": "A", "clip": "Anim/Test/Bend", "loop": true}]})",
         "state \"A\": unknown key \"loop\""},
        {"NoClip", R"({"states": [{"name": "A"}]})",
         "state \"A\": needs a \"clip\" (a resource path or an inline clip)"},
        {"MissingClip", R"({"states": [{"name": "A", "clip": "Anim/Test/Nothing"}]})",
         "state \"A\": clip \"Anim/Test/Nothing\": Anim/Test/Nothing.json: missing"},
        {"BadClipPath", R"({"states": [{"name": "A", "clip": "../Swing"}]})",
         "state \"A\": clip \"../Swing\": bad path (dot segment in path)"},
        {"BadClipFile", R"({"states": [{"name": "A", "clip": "Anim/Test/BadClip"}]})",
         "state \"A\": clip \"Anim/Test/BadClip\": Anim/Test/BadClip.json: \"joints\" must be an object of "
         "joint name -> curves"},
        {"BadSpeed", R"({"states": [{"name": "A", "clip": "Anim/Test/Bend", "speed": -1}]})",
         "state \"A\": \"speed\" must be a number, 0 or more"},
        {"ClipNotObject", withClip("3"), "state \"A\": clip: a clip must be a JSON object"},
        {"ClipLength", withClip(R"({"length": 0, "joints": {}})"),
         "state \"A\": clip: \"length\" must be a positive number of seconds"},
        {"ClipLoop", withClip(R"({"loop": 1, "joints": {}})"),
         "state \"A\": clip: \"loop\" must be true or false"},
        {"EmptyJoint", withClip(R"({"joints": {"": {}}})"), "state \"A\": clip: a joint name is empty"},
        {"JointNotObject", withClip(R"({"joints": {"Hips": 1}})"),
         "state \"A\": clip: joint \"Hips\": must be an object with \"rotation\" and/or \"position\" keys"},
        {"JointKey", withClip(R"({"joints": {"Hips": {"scale": []}}})"),
         "state \"A\": clip: joint \"Hips\": unknown key \"scale\""},
        {"NoCurves", withClip(R"({"joints": {"Hips": {}}})"),
         "state \"A\": clip: joint \"Hips\": has neither \"rotation\" nor \"position\" keys"},
        {"NoKeys", withClip(R"({"joints": {"Hips": {"rotation": []}}})"),
         "state \"A\": clip: joint \"Hips\" rotation: must be a non-empty array of [time, x, y, z] keys"},
        {"DescendingKeys",
         withClip(R"({"length": 1, "joints": {"Hips": {"rotation": [[0.5, 0,0,0], [0.2, 0,0,0]]}}})"),
         "state \"A\": clip: joint \"Hips\" rotation key 1: times must ascend"},
        {"ShortKey", withClip(R"({"joints": {"Hips": {"position": [[0, 1, 2]]}}})"),
         "state \"A\": clip: joint \"Hips\" position key 0: must be [time, x, y, z] with finite numbers"},
        {"KeyPastEnd", withClip(R"({"length": 1, "joints": {"Hips": {"position": [[2, 1, 2, 3]]}}})"),
         "state \"A\": clip: joint \"Hips\" position key 0: time 2 lies outside 0 ... 1"},
        {"KeyPastAFractionalEnd",
         withClip(R"({"length": 0.25, "joints": {"Hips": {"position": [[0, 0, 0, 0], [1.5, 1, 2, 3]]}}})"),
         "state \"A\": clip: joint \"Hips\" position key 1: time 1.5 lies outside 0 ... 0.25"},
        {"TransitionsNotList", withTransitions("3"), "state \"A\": must be an array of transitions"},
        {"TransitionNotObject", withTransitions("[3]"), "state \"A\" transition 0: must be an object"},
        {"TransitionKey", withTransitions(R"([{"to": "A", "exitTime": 1, "after": 2}])"),
         "state \"A\" transition 0: unknown key \"after\""},
        {"NoTo", withTransitions(R"([{"exitTime": 1}])"),
         "state \"A\" transition 0: \"to\" must name a state"},
        {"WhenNotList", withTransitions(R"([{"to": "A", "when": "Go"}])"),
         "state \"A\" transition 0: \"when\" must be an array of parameter names"},
        {"WhenNotNames", withTransitions(R"([{"to": "A", "when": [1]}])"),
         "state \"A\" transition 0: \"when\" must be an array of parameter names"},
        {"UnknownParam", withTransitions(R"([{"to": "A", "when": ["!Run"]}])"),
         "state \"A\" transition 0: unknown parameter \"Run\""},
        {"BadDuration", withTransitions(R"([{"to": "A", "exitTime": 1, "duration": -1}])"),
         "state \"A\" transition 0: \"duration\" must be a number of seconds, 0 or more"},
        {"BadExitTime", withTransitions(R"([{"to": "A", "exitTime": -2}])"),
         "state \"A\" transition 0: \"exitTime\" must be a number of clip lengths, 0 or more"},
        {"BadTarget", withTransitions(R"([{"to": "A", "when": []}])"),
         "state \"A\" transition 0: needs \"when\" or \"exitTime\" (it would be taken at once)"},
        {"UnknownState", withTransitions(R"([{"to": "A", "exitTime": 1}, {"to": "B", "exitTime": 1}])"),
         "state \"A\" transition 1: unknown state \"B\""},
        {"AnyStateNotObject", R"({"states": [{"name": "A", "clip": "Anim/Test/Bend"}], "anyState": [1]})",
         "anyState transition 0: must be an object"},
        {"AnyStateTarget",
         R"({"states": [{"name": "A", "clip": "Anim/Test/Bend"}], "anyState": [{"to": "Z", "exitTime": 1}]})",
         "anyState transition 0: unknown state \"Z\""},
        {"BadDefault", R"({"defaultState": "Z", "states": [{"name": "A", "clip": "Anim/Test/Bend"}]})",
         "\"defaultState\" must name a state"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of its own for each case: a problem is reported once per file, so a reused path
        // could hide the next case's line.
        const std::string path = std::string("Anim/Bad/") + c.name;
        assets.Write(path + ".json", c.text);
        // Created inside the loop so that the count and the first line belong to this case alone.
        LogCapture log;
        const Quat hipsBefore = hips.localRotation();
        Animator* a = AddAnimator(model, path.c_str());
        // A second animator with the same file: the problem is not reported again.
        GameObject second = world.CreateObject("Second");
        AddAnimator(second, path.c_str());
        Frames(3);
        // Must be an ASSERT, since the next line reads lines()[0]; a failure ends the test without
        // trying the remaining rows.
        ASSERT_EQ(log.CountLevel(LogLevel::Error), 1);
        const std::string& line = log.lines()[0].text;
        EXPECT_EQ(line, path + ".json: " + c.problem);
        EXPECT_EQ(a->controllerAsset(), nullptr);
        EXPECT_EQ(a->currentState(), "");
        a->SetBool("Go", true); // harmless
        EXPECT_LT(AngleBetween(hips.localRotation(), hipsBefore), 1e-4f);
        // Both animators are destroyed and a frame is run before the next row adds a new one to
        // the same model; two animators on it would blur which file a line or a pose came from.
        Destroy(a);
        Destroy(second);
        Frames(1);
    }
}

// Two animators ask for the same absent file over two frames, and a single line, naming the path
// with its .json extension, is expected.
TEST_F(AnimatorTest, MissingControllerFileIsReportedOnce) {
    LogCapture log;
    AddAnimator(model, "Anim/Test/Absent");
    AddAnimator(world.CreateObject("Twin"), "Anim/Test/Absent");
    Frames(2);
    EXPECT_EQ(log.Count("Anim/Test/Absent.json: missing"), 1);
}

TEST_F(AnimatorTest, ControllersAreSharedWithinAWorld) {
    Animator* a = AddAnimator(model);
    Animator* b = AddAnimator(world.CreateObject("Twin"));
    Frames(1);
    // Checked first because two null assets would also compare equal. The twin has no joints at
    // all and still gets the controller.
    ASSERT_NE(a->controllerAsset(), nullptr);
    EXPECT_EQ(a->controllerAsset(), b->controllerAsset());
    // Sharing covers the asset only: the system still counts both animators.
    EXPECT_EQ(world.GetSystem<AnimatorSystem>()->animatorCount(), 2u);
}

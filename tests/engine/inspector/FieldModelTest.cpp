// The inspector's edit path without drawing: what it lists of a component, and an edit written
// back through the component's own field list.
#include "engine/inspector/FieldModel.h"

#include "engine/object/Component.h"
#include "engine/object/Fields.h"
#include "engine/object/World.h"
#include "engine/physics/Physics.h"

#include "game/enemies/Enemey.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using engine::inspector::FieldKind;
using engine::inspector::FieldRow;
using engine::inspector::FieldValue;
using engine::inspector::ListFields;
using engine::inspector::SetField;

namespace {

// An edit gives a mood as its number, which is also its index in kMoodNames: 0 is Calm, 1 is
// Cross, and 2 is refused as out of range.
enum class Mood { Calm, Cross };
// Must keep the order of the enumerators, because a value is matched to its name by position
// alone.
constexpr std::array<const char*, 2> kMoodNames = {"Calm", "Cross"};

// Not a component, only a list element with a field list of its own. That list is walked once per
// element, which gives paths such as legs[0].length and legs[1].length.
struct Leg {
    float length = 1.0f;
    Mood mood = Mood::Calm;
    void Fields(engine::FieldVisitor& v) {
        v.Field("length", length);
        v.Enum("mood", mood, kMoodNames);
    }
};

/// One field of every kind the inspector handles.
class Probe : public engine::Component {
    ENGINE_COMPONENT(Probe)
public:
    bool flag = false;
    int count = 3;
    float speed = 0.5f;
    std::string label = "probe";
    engine::Vec2 size{1.0f, 2.0f};
    engine::Vec3 offset{0.0f};
    engine::Color tintColor{1.0f, 0.0f, 0.0f, 1.0f};
    // Edited as three angles in degrees, not as the four parts of the quaternion.
    engine::Quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    Mood mood = Mood::Calm;
    // Left empty, so its row shows the text "none".
    engine::Transform target;
    // Two elements, so that an edit of one can be checked to leave the other alone.
    std::vector<Leg> legs{Leg{}, Leg{}};
    int notices = 0; // OnFieldsWritten calls
    // Counts how often the component is told of a written edit; the tests compare it with the
    // number of accepted edits.
    void OnFieldsWritten() override { ++notices; }
    // The order of these calls is the order of the rows, and the tests pick rows by number: turn
    // is rows[7], target is rows[9]. A field added in the middle shifts the ones after it.
    void Fields(engine::FieldVisitor& v) override {
        v.Field("flag", flag);
        v.Field("count", count);
        v.Field("speed", speed);
        v.Field("label", label);
        v.Field("size", size);
        v.Field("offset", offset);
        v.Field("tintColor", tintColor);
        v.Field("turn", turn);
        v.Enum("mood", mood, kMoodNames);
        v.Field("target", target);
        v.List("legs", legs);
    }
};

// GoogleTest builds a new fixture for each test, so an edit made in one test is not seen by
// another.
class FieldModelTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared: the world has to exist before
    // holder, and holder before probe.
    engine::World world;
    engine::GameObject holder = world.CreateTemplateObject("Holder");
    Probe* probe = holder.AddComponent<Probe>();
};

// Expects 15 rows: eleven for the fields of Probe, then two for each of the two legs. The row of
// the list itself comes before those of its elements.
TEST_F(FieldModelTest, ListsEveryFieldWithItsKindPathAndDepth) {
    const std::vector<FieldRow> rows = ListFields(*probe);
    std::vector<std::string> paths;
    for (const FieldRow& r : rows) {
        paths.push_back(r.path);
    }
    EXPECT_EQ(paths,
              (std::vector<std::string>{"flag", "count", "speed", "label", "size", "offset", "tintColor",
                                        "turn", "mood", "target", "legs", "legs[0].length", "legs[0].mood",
                                        "legs[1].length", "legs[1].mood"}));
    EXPECT_EQ(rows[7].kind, FieldKind::Rotation);
    EXPECT_EQ(rows[8].kind, FieldKind::Enum);
    EXPECT_EQ(rows[8].enumNames, (std::vector<std::string>{"Calm", "Cross"}));
    EXPECT_EQ(rows[9].kind, FieldKind::Reference);
    EXPECT_EQ(std::get<std::string>(rows[9].value), "none");
    EXPECT_EQ(rows[10].kind, FieldKind::List);
    // The value of a list's row is its number of elements, not the elements themselves.
    EXPECT_EQ(std::get<int>(rows[10].value), 2);
    // Fields of an element sit one level deeper, and their label is only the last part of the
    // path: "length" for legs[0].length.
    EXPECT_EQ(rows[11].depth, 1);
    EXPECT_EQ(rows[11].label, "length");
    // tintColor is a Color and offset a plain Vec3, and only the first is to be treated as a
    // colour.
    EXPECT_TRUE(engine::inspector::IsColour(rows[6]));
    EXPECT_FALSE(engine::inspector::IsColour(rows[5]));
}

TEST_F(FieldModelTest, AnEditChangesTheComponentOrNothingAtAll) {
    // holds checks the component after the edit. For a refused edit it asks for the default value,
    // which shows that nothing was written on the way to the refusal.
    struct Edit {
        const char* name;
        const char* path;
        // The type has to fit the field, as nothing is converted: true for the float speed is
        // refused.
        FieldValue value;
        bool accepted;
        std::function<bool(const Probe&)> holds;
    };
    const Edit edits[] = {
        {"bool", "flag", true, true, [](const Probe& p) { return p.flag; }},
        {"int", "count", 7, true, [](const Probe& p) { return p.count == 7; }},
        {"float", "speed", 2.5f, true, [](const Probe& p) { return p.speed == 2.5f; }},
        {"text", "label", std::string("edited"), true, [](const Probe& p) { return p.label == "edited"; }},
        {"vec2", "size", engine::Vec2(3, 4), true,
         [](const Probe& p) { return p.size == engine::Vec2(3, 4); }},
        {"colour", "tintColor", engine::Vec4(0, 1, 0, 0.5f), true,
         [](const Probe& p) { return p.tintColor == engine::Vec4(0, 1, 0, 0.5f); }},
        {"rotation in degrees", "turn", engine::Vec3(0, 90, 0), true,
         [](const Probe& p) {
             // A quarter turn about Y takes +Z to +X. Comparing the turned vector avoids comparing
             // quaternions, where q and -q are the same rotation but differ in every part.
             return glm::length(p.turn * engine::Vec3(0, 0, 1) - engine::Vec3(1, 0, 0)) < 1e-5f;
         }},
        {"enumeration", "mood", 1, true, [](const Probe& p) { return p.mood == Mood::Cross; }},
        {"struct field in a list", "legs[1].length", 4.0f, true,
         [](const Probe& p) { return p.legs[1].length == 4.0f && p.legs[0].length == 1.0f; }},
        {"enumeration in a list", "legs[0].mood", 1, true,
         [](const Probe& p) { return p.legs[0].mood == Mood::Cross && p.legs[1].mood == Mood::Calm; }},
        // refused: nothing changes
        {"enumeration out of range", "mood", 2, false, [](const Probe& p) { return p.mood == Mood::Calm; }},
        {"value of the wrong type", "speed", true, false, [](const Probe& p) { return p.speed == 0.5f; }},
        {"unknown path", "sped", 1.0f, false, [](const Probe& p) { return p.speed == 0.5f; }},
        {"a reference is read only", "target", std::string("Holder"), false,
         [](const Probe& p) { return !p.target; }},
        {"a list's count is read only", "legs", 5, false, [](const Probe& p) { return p.legs.size() == 2; }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        // A new Probe for each edit, so values start at their defaults and notices at zero. On a
        // shared one, the accepted edit of mood to Cross would make the later out-of-range case
        // fail, which expects Calm.
        Probe* fresh = world.CreateTemplateObject(e.name).AddComponent<Probe>();
        EXPECT_EQ(SetField(*fresh, e.path, e.value), e.accepted);
        EXPECT_TRUE(e.holds(*fresh));
        // Told once of a written edit, never of a refused one.
        EXPECT_EQ(fresh->notices, e.accepted ? 1 : 0);
    }
    // Listing the fields (the inspector does it every frame) tells nothing.
    ListFields(*probe);
    // The edits above all went to other Probes, so listing is the only thing that could have
    // raised this count.
    EXPECT_EQ(probe->notices, 0);
}

// A collider's fields are read when it is placed and afterwards only when it is told: a radius
// edited in the inspector must reach the physics at its next step.
TEST_F(FieldModelTest, AColliderRadiusEditedInTheInspectorReachesThePhysics) {
    engine::GameObject ball = world.CreateObject("Ball");
    ball.transform().SetPosition(engine::Vec3(0, 0, 2));
    auto* sphere = ball.AddComponent<engine::SphereCollider>();
    sphere->radius = 0.1f;
    // Sends a small box from the origin along +Z, up to 20 units and against all layers, and
    // returns how far it gets before touching the ball. Anything but a single hit gives -1, which
    // fails both comparisons below.
    const auto distance = [] {
        const auto hits = engine::Physics::BoxCastAll(
            engine::Vec3(0), engine::Vec3(0.05f), engine::IdentityQuat(), engine::Vec3(0, 0, 1), 20.0f, ~0u);
        return hits.size() == 1 ? hits[0].distance : -1.0f;
    };
    // The collider is taken into the physics during a frame, so the first cast has to wait for
    // one.
    world.Frame(0.02f);
    // The ball's centre is at 2, its near side at 1.9, and the front of the box starts 0.05 ahead
    // of the origin: 1.85 is left.
    EXPECT_NEAR(distance(), 2.0f - 0.1f - 0.05f, 0.02f);
    // Goes through SetField because that also tells the component; assigning sphere->radius, as
    // done before the first frame, would not.
    ASSERT_TRUE(SetField(*sphere, "radius", 0.5f));
    world.Frame(0.02f);
    // Now 1.45. The change of 0.4 is far larger than the tolerance of 0.02, so the old radius
    // cannot pass.
    EXPECT_NEAR(distance(), 2.0f - 0.5f - 0.05f, 0.02f);
}

// Runs the same path on a component of the game instead of Probe. The path has to match the name
// in that component's field list letter for letter.
TEST_F(FieldModelTest, AGameEnemysColourIsEditedByName) {
    auto* enemy = holder.AddComponent<Vantrok::GameLogic::Enemey>();
    const std::vector<FieldRow> rows = ListFields(*enemy);
    const auto colour =
        std::find_if(rows.begin(), rows.end(), [](const FieldRow& r) { return r.path == "colorEeum"; });
    ASSERT_NE(colour, rows.end());
    EXPECT_EQ(engine::inspector::FieldText(*colour), "Red");
    // Looked up by name, so the test does not depend on where Pink stands among the colours.
    const auto pink = std::find(colour->enumNames.begin(), colour->enumNames.end(), "Pink");
    ASSERT_NE(pink, colour->enumNames.end());
    // The edit takes the index of the name. The cast matters because subtracting iterators gives a
    // wider type than the int an enumeration edit is made with.
    ASSERT_TRUE(SetField(*enemy, "colorEeum", static_cast<int>(pink - colour->enumNames.begin())));
    EXPECT_EQ(enemy->colorEeum, ColorEeum::Pink);
}

} // namespace

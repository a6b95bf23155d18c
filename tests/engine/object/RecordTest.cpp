// The object record: its component list, its shared name and its cached world pose.
#include "engine/object/ComponentRegistry.h"
#include "tests/support/WorldFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::WorldTest;

namespace {

// The number records the order of creation, so a list of numbers shows both which components are
// left and how they are ordered. The next reference lets a test check links between components of
// one object.
class Numbered : public Component {
    ENGINE_COMPONENT(Numbered)
public:
    int number = 0;
    Ref<Numbered> next;
    void Fields(FieldVisitor& v) override {
        v.Field("number", number);
        v.Field("next", next);
    }
};
ENGINE_REGISTER_COMPONENT(Numbered);

// Keeps the order in which GetComponents returns them, which is what the tests compare.
std::vector<int> NumbersOf(GameObject go) {
    std::vector<int> out;
    for (Numbered* n : go.GetComponents<Numbered>()) {
        out.push_back(n->number);
    }
    return out;
}

TEST_F(WorldTest, ComponentsKeepTheirOrderWhetherFewOrMany) {
    // The cases remove the only, a middle, the first and the last component. With a count of four,
    // one removal leaves three, the number that fits in the record.
    struct Case {
        int count;
        int destroyed; // index of the one destroyed
    };
    // Three fit in the record itself; a fourth moves them all out, and removals can bring
    // them back.
    for (const Case c : {Case{1, 0}, Case{3, 1}, Case{4, 0}, Case{4, 3}, Case{9, 4}}) {
        SCOPED_TRACE(testing::Message() << c.count << " components, #" << c.destroyed << " destroyed");
        GameObject go = world.CreateObject("Holder");
        std::vector<Ref<Numbered>> refs;
        for (int i = 0; i < c.count; ++i) {
            Numbered* n = go.AddComponent<Numbered>();
            n->number = i;
            refs.emplace_back(n);
        }
        // Links the components into a chain, 0 to 1 to 2 and so on. The last one has no next, and
        // a single component gets no link at all.
        for (int i = 0; i + 1 < c.count; ++i) {
            refs[i]->next = refs[i + 1];
        }
        // Destroys one component, not its object. It goes at the end of the frame, hence the Frame
        // call before the checks.
        Destroy(refs[c.destroyed].Get());
        world.Frame(0.02f);
        std::vector<int> expected;
        for (int i = 0; i < c.count; ++i) {
            if (i == c.destroyed) {
                EXPECT_FALSE(refs[i]);
            } else {
                ASSERT_TRUE(refs[i]);
                EXPECT_EQ(refs[i]->number, i);
                expected.push_back(i);
            }
        }
        EXPECT_EQ(NumbersOf(go), expected);

        // A copy has the same components, in the same order, linked among themselves.
        GameObject copy = Instantiate(go);
        const std::vector<Numbered*> copies = copy.GetComponents<Numbered>();
        EXPECT_EQ(NumbersOf(copy), expected);
        for (size_t i = 0; i + 1 < copies.size(); ++i) {
            // The component just before the destroyed one holds a dead reference, so its copy has
            // no link to follow. In the case {4, 0} the copies of 1 and 2 both have live links.
            if (copies[i]->next) {
                // A link that still led to the source object would fail here.
                EXPECT_EQ(copies[i]->next->gameObject(), copy);
            }
        }
        Destroy(go);
        world.Frame(0.02f);
        for (const Ref<Numbered>& r : refs) {
            EXPECT_FALSE(r);
        }
        // With the source and its components gone, the copy must still hold its own.
        EXPECT_EQ(NumbersOf(copy), expected);
    }
}

TEST_F(WorldTest, ObjectsOfOneNameCanBeRenamedOneByOne) {
    GameObject original = world.CreateObject("Ball");
    GameObject a = Instantiate(original);
    GameObject b = Instantiate(original);
    // The three objects start out with one name between them; a rename must reach only the object
    // it is called on.
    a.SetName("Other");
    EXPECT_EQ(original.name(), "Ball");
    EXPECT_EQ(a.name(), "Other");
    EXPECT_EQ(b.name(), "Ball");
    EXPECT_EQ(GameObject::Find("Other"), a);

    // A name outlives the objects it came from, and comes back after it was given up.
    Destroy(original);
    Destroy(b);
    world.Frame(0.02f);
    EXPECT_EQ(a.name(), "Other");
    EXPECT_FALSE(GameObject::Find("Ball"));
    a.SetName("Ball");
    // Setting the name an object already has must not lose it, even though no other object holds
    // that name at this point.
    a.SetName("Ball");
    EXPECT_EQ(a.name(), "Ball");
    EXPECT_EQ(GameObject::Find("Ball"), a);
    EXPECT_FALSE(GameObject::Find("Other"));
    GameObject c = world.CreateObject("Ball");
    // Two objects are called "Ball" here. Destroying one must leave the name intact for the other.
    Destroy(a);
    world.Frame(0.02f);
    EXPECT_EQ(c.name(), "Ball");
    // An empty name is a valid value and is copied like any other.
    c.SetName("");
    EXPECT_EQ(c.name(), "");
    EXPECT_EQ(Instantiate(c).name(), "");
}

void ExpectMatrixNear(const Mat4& a, const Mat4& b) {
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_NEAR(a[col][row], b[col][row], 1e-4f) << "column " << col << " row " << row;
        }
    }
}

TEST_F(WorldTest, WorldPoseFollowsANewParentAndLeavesTheOldOne) {
    GameObject first = world.CreateObject("First");
    first.transform().SetPosition(Vec3(1, 2, 3));
    first.transform().SetEulerAngles(Vec3(30, 0, 0));
    GameObject second = world.CreateObject("Second");
    second.transform().SetPosition(Vec3(-4, 0, 1));
    second.transform().SetEulerAngles(Vec3(0, 45, 10));
    second.transform().SetLocalScale(Vec3(1, 2, 3));
    GameObject child = world.CreateObject("Child", first.transform());
    child.transform().SetLocalPosition(Vec3(0, 1, 2));
    child.transform().SetLocalEulerAngles(Vec3(0, 0, 20));
    GameObject grandchild = world.CreateObject("Grandchild", child.transform());
    grandchild.transform().SetLocalPosition(Vec3(1, 0, 0));
    // Builds an object's local matrix afresh from its position, rotation and scale, so the
    // expected poses do not rest on a cached world matrix.
    const auto local = [](GameObject go) {
        const Transform t = go.transform();
        return TRS(t.localPosition(), t.localRotation(), t.localScale());
    };
    // Works out the world matrices from the given parent down and compares them with what the
    // child and grandchild report. Passing the parent in lets the same check serve before and
    // after a move to another one.
    const auto expectChain = [&](GameObject parent) {
        const Mat4 childWorld = parent.transform().localToWorldMatrix() * local(child);
        ExpectMatrixNear(child.transform().localToWorldMatrix(), childWorld);
        ExpectMatrixNear(grandchild.transform().localToWorldMatrix(), childWorld * local(grandchild));
        // Column 3 of the local matrix is its translation with w equal to 1, so multiplying it by
        // the child's world matrix gives the grandchild's world position.
        EXPECT_NEAR(
            glm::length(Vec3(grandchild.transform().position() - Vec3(childWorld * local(grandchild)[3]))),
            0.0f, 1e-4f);
    };
    EXPECT_NE(grandchild.transform().position(), Vec3(0.0f)); // the caches are filled
    expectChain(first);

    // The local pose is kept, so the world pose changes. The grandchild's own parent stays the
    // same, yet its cached pose is out of date as well.
    child.transform().SetParent(second.transform(), false);
    expectChain(second);
    const Mat4 before = grandchild.transform().localToWorldMatrix();
    // Moving the former parent must no longer reach the nodes that left it.
    first.transform().SetPosition(Vec3(10, 10, 10));
    ExpectMatrixNear(grandchild.transform().localToWorldMatrix(), before);
    // Besides changing the pose, the even scale matters for the last step: an uneven one combined
    // with the child's rotation could give a shear, which position, rotation and scale cannot
    // express.
    second.transform().SetLocalScale(Vec3(2.0f));
    second.transform().Rotate(Vec3(0, 90, 0));
    expectChain(second);

    // Keeping the world pose: the same matrix under the new parent.
    const Mat4 kept = grandchild.transform().localToWorldMatrix();
    // The grandchild is compared although the child is the one that moves: its matrix stays the
    // same only if the child's new local pose is exact.
    child.transform().SetParent(first.transform(), true);
    ExpectMatrixNear(grandchild.transform().localToWorldMatrix(), kept);
    expectChain(first);
}

// Update declared once, in a base below Component: every type derived from it uses it.
class Ticking : public Component {
public:
    int ticks = 0;

protected:
    void Update() override { ++ticks; }
};
// Declares no Update of its own, so it has to get its calls through the base class.
class QuietTicking : public Ticking {
    ENGINE_COMPONENT(QuietTicking)
};
// Overrides Update and gives it up from the second call on.
class TicksTwice : public Component {
    ENGINE_COMPONENT(TicksTwice)
public:
    int ticks = 0;

protected:
    void Update() override {
        // The first call only counts. The second goes on to Component::Update, which stands for
        // not using the callback, so no third call is expected and ticks stays at 2.
        if (++ticks >= 2) {
            Component::Update();
        }
    }
};

TEST_F(WorldTest, UpdateReachesTypesThatInheritItAndLeavesThoseThatGiveItUp) {
    GameObject go = world.CreateObject("A");
    auto* inherited = go.AddComponent<QuietTicking>();
    auto* twice = go.AddComponent<TicksTwice>();
    Frames(5);
    EXPECT_EQ(inherited->ticks, 5);
    EXPECT_EQ(twice->ticks, 2);
    // A copy, and a component of that type made afterwards, never come back to it.
    GameObject copy = Instantiate(go);
    // This object has never called the base version itself, yet its count must stay 0: giving the
    // callback up holds for the type, not for one object.
    auto* fresh = world.CreateObject("B").AddComponent<TicksTwice>();
    Frames(3);
    // The count is carried over although no Fields override names it: 5 from the source and 3 from
    // the new frames make 8.
    EXPECT_EQ(copy.GetComponent<QuietTicking>()->ticks, 5 + 3); // the count is copied
    EXPECT_EQ(copy.GetComponent<TicksTwice>()->ticks, 2);
    EXPECT_EQ(fresh->ticks, 0);
}

} // namespace

namespace {

TEST_F(WorldTest, ActiveComponentsAreVisitedInCreationOrderThoughSlotsAreReused) {
    GameObject a = world.CreateObject("A");
    GameObject b = world.CreateObject("B");
    std::vector<Numbered*> made;
    for (int i = 0; i < 4; ++i) {
        // The objects take turns: 0 and 2 go to a, 1 and 3 to b. Creation order thus differs from
        // going through one object after the other.
        made.push_back((i % 2 == 0 ? a : b).AddComponent<Numbered>());
        made.back()->number = i;
    }
    Destroy(made[0]);
    Destroy(made[1]);
    world.Frame(0.02f);
    // These two take the slots the destroyed ones gave up.
    b.AddComponent<Numbered>()->number = 4;
    a.AddComponent<Numbered>()->number = 5;
    // Number 2 is left out because it is disabled, and number 6 below because its object is
    // inactive.
    made[2]->SetEnabled(false);
    GameObject hidden = world.CreateObject("Hidden");
    hidden.AddComponent<Numbered>()->number = 6;
    hidden.SetActive(false);

    std::vector<int> seen;
    world.ForEachActiveComponent([&](Component& c) {
        // The cast holds because this test adds no component type but Numbered.
        seen.push_back(static_cast<Numbered&>(c).number);
        if (seen.size() == 1) {
            b.AddComponent<Numbered>()->number = 7; // made during the walk: not visited
        }
    });
    // Number 3 comes first, though 4 and 5 were given slots freed by older components.
    EXPECT_EQ(seen, (std::vector<int>{3, 4, 5}));
}

} // namespace

namespace {

// Lists the names in child order, so one comparison checks both which children there are and how
// they are ordered.
std::vector<std::string> ChildNames(Transform t) {
    std::vector<std::string> out;
    for (Transform c : t.children()) {
        out.push_back(c.name());
    }
    return out;
}

TEST_F(WorldTest, ChildListsOfNoneOneAndManyKeepTheirOrder) {
    // One child is kept in the node itself; a second moves the list to the heap.
    for (int count : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << count << " children");
        GameObject parent = world.CreateObject("Parent");
        GameObject other = world.CreateObject("Other");
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            names.push_back("C" + std::to_string(i));
            world.CreateObject(names.back(), parent.transform());
        }
        EXPECT_EQ(ChildNames(parent.transform()), names);
        Transform first = parent.transform().GetChild(0);
        EXPECT_EQ(first.GetSiblingIndex(), 0);
        // Takes away the first child, so the rest must move up. With a count of 1 the list becomes
        // empty, with 2 it shrinks back to a single child.
        first.SetParent(other.transform(), false);
        names.erase(names.begin());
        EXPECT_EQ(ChildNames(parent.transform()), names);
        EXPECT_EQ(parent.transform().childCount(), count - 1);
        EXPECT_EQ(ChildNames(other.transform()), std::vector<std::string>{"C0"});
        // A child that has left is no longer found under its old parent, and the result equals an
        // empty handle.
        EXPECT_EQ(parent.transform().Find("C0"), Transform());

        // Back in, last; a copy has the same children in the same order.
        first.SetParent(parent.transform(), false);
        names.push_back("C0");
        EXPECT_EQ(ChildNames(parent.transform()), names);
        // A returning child goes to the end, not to its old place: with three children the order
        // is now C1, C2, C0.
        EXPECT_EQ(first.GetSiblingIndex(), count - 1);
        EXPECT_EQ(ChildNames(Instantiate(parent).transform()), names);
        EXPECT_TRUE(ChildNames(other.transform()).empty());
        // Removes whichever child is first now: C1 when there are two or three, C0 when it is the
        // only one. From C1, C2, C0 this leaves C2, C0.
        Destroy(parent.transform().GetChild(0).gameObject());
        world.Frame(0.02f);
        names.erase(names.begin());
        EXPECT_EQ(ChildNames(parent.transform()), names);
    }
}

} // namespace

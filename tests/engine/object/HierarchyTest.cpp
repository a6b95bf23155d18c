/*
 * Checks the object tree through its handles: parenting, child lookup, search by name and tag,
 * cloning and scene loads. The tests build objects in the fixture's world, change them through
 * GameObject and Transform handles and read the result back through the same handles. Linker
 * exists for the clone test, where its references show whether a copy points at copied objects or
 * at the originals. The scene test swaps the loader held by World and puts the former one back at
 * the end.
 */
#include "engine/object/ComponentRegistry.h"
#include "tests/support/WorldFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::WorldTest;

namespace {

constexpr float kEps = 1e-4f;

void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, kEps);
    EXPECT_NEAR(a.y, b.y, kEps);
    EXPECT_NEAR(a.z, b.z, kEps);
}

// Carries a reference of each handle type the clone test checks, plus a plain value. Fields hands
// the members to a visitor under their names.
class Linker : public Component {
    ENGINE_COMPONENT(Linker)
public:
    GameObject target;
    Transform node;
    Ref<Linker> peer;
    int value = 0;
    void Fields(FieldVisitor& v) override {
        v.Field("target", target);
        v.Field("node", node);
        v.Field("peer", peer);
        v.Field("value", value);
    }
};
ENGINE_REGISTER_COMPONENT(Linker);

TEST_F(WorldTest, ParentingWithAndWithoutKeepingTheWorldPose) {
    GameObject parent = world.CreateObject("P");
    parent.transform().SetPosition(Vec3(1, 0, 0));
    parent.transform().SetEulerAngles(Vec3(0, 90, 0));
    parent.transform().SetLocalScale(Vec3(2.0f));
    GameObject a = world.CreateObject("A");
    a.transform().SetPosition(Vec3(0, 0, 5));
    // The true asks for the world pose to be kept, so the local pose has to change. Under a parent
    // at (1, 0, 0) with yaw 90 and scale 2, the world point (0, 0, 5) becomes local (-2.5, 0,
    // -0.5).
    a.transform().SetParent(parent.transform(), true);
    ExpectNear(a.transform().position(), Vec3(0, 0, 5));
    // +90 yaw turns +Z to +X: a point at local +Z/2 lies at +X from the parent.
    GameObject b = world.CreateObject("B");
    b.transform().SetLocalPosition(Vec3(0, 0, 1));
    b.transform().SetParent(parent.transform(), false);
    ExpectNear(b.transform().localPosition(), Vec3(0, 0, 1));
    // Scale comes first, then rotation, then position: (0, 0, 1) becomes (0, 0, 2), the yaw turns
    // that to (2, 0, 0), and the parent's position brings it to (3, 0, 0).
    ExpectNear(b.transform().position(), Vec3(3, 0, 0));
    ExpectNear(parent.transform().TransformPoint(Vec3(0, 0, 1)), Vec3(3, 0, 0));
    ExpectNear(parent.transform().InverseTransformPoint(Vec3(3, 0, 0)), Vec3(0, 0, 1));
    // Translate in self space follows the node's axes; in world space it does not.
    b.transform().Translate(Vec3(0, 0, 1), Space::Self);
    // The step takes the node's direction but not the parent's scale: x goes from 3 to 4, not to
    // 5.
    ExpectNear(b.transform().position(), Vec3(4, 0, 0));
    b.transform().Translate(Vec3(0, 0, 1), Space::World);
    ExpectNear(b.transform().position(), Vec3(4, 0, 1));
}

TEST_F(WorldTest, ChildrenByIndexAndByName) {
    GameObject root = world.CreateObject("Root");
    GameObject x = world.CreateObject("X", root.transform());
    world.CreateObject("Y", root.transform());
    GameObject x2 = world.CreateObject("X", root.transform());
    EXPECT_EQ(root.transform().childCount(), 3);
    EXPECT_EQ(root.transform().GetChild(2), x2.transform());
    // An index past the end or below zero gives an empty handle.
    EXPECT_FALSE(root.transform().GetChild(3));
    EXPECT_FALSE(root.transform().GetChild(-1));
    EXPECT_EQ(root.transform().Find("X"), x.transform()) << "the first of that name";
    // The search covers what lies below the node, not the node itself.
    EXPECT_FALSE(root.transform().Find("Root"));
    // An empty Transform as the parent detaches the node, which then no longer counts as a child.
    x.transform().SetParent(Transform(), true);
    EXPECT_EQ(root.transform().childCount(), 2);
}

TEST_F(WorldTest, ReparentingRefusesCycles) {
    GameObject a = world.CreateObject("A");
    GameObject b = world.CreateObject("B", a.transform());
    // Here b already hangs under a, so this would close a loop. The call must leave both links as
    // they were.
    a.transform().SetParent(b.transform(), true);
    EXPECT_EQ(b.transform().parent(), a.transform());
    EXPECT_FALSE(a.transform().parent());
}

TEST_F(WorldTest, FindByNameAndTagSeesActiveObjectsOverLoadedScenes) {
    const int s1 = world.CreateScene("one");
    const int s2 = world.CreateScene("two");
    GameObject hidden = world.CreateObject("Levels", {}, s1);
    // The inactive object has the same name and was made first, so Find must pass over it and go
    // on to the second scene.
    hidden.SetActive(false);
    GameObject shown = world.CreateObject("Levels", {}, s2);
    GameObject tagged = world.CreateObject("Canvas", shown.transform());
    tagged.SetTag("UIRoot");
    EXPECT_EQ(GameObject::Find("Levels"), shown);
    EXPECT_EQ(GameObject::FindWithTag("UIRoot"), tagged);
    // Only the parent is switched off. The tagged child is then inactive through it, and the tag
    // search must miss it too.
    shown.SetActive(false);
    EXPECT_FALSE(GameObject::FindWithTag("UIRoot"));
    EXPECT_FALSE(GameObject::Find("Nothing"));
    EXPECT_EQ(world.sceneCount(), 2);
}

TEST_F(WorldTest, CloneRemapsReferencesInsideAndKeepsOutsideOnes) {
    GameObject outside = world.CreateObject("Outside");
    GameObject tmpl = world.CreateTemplateObject("Tmpl");
    GameObject inner = world.CreateTemplateObject("Inner", tmpl.transform());
    Linker* rootLink = tmpl.AddComponent<Linker>();
    Linker* innerLink = inner.AddComponent<Linker>();
    rootLink->target = inner;
    rootLink->node = inner.transform();
    rootLink->peer = innerLink;
    // The one reference that leaves the template's tree, so it has nothing to be remapped to.
    innerLink->target = outside;
    innerLink->peer = rootLink;
    innerLink->value = 7;
    EXPECT_FALSE(tmpl.activeInHierarchy()) << "templates are never alive";

    GameObject parent = world.CreateObject("Parent");
    const Transform pt = parent.transform();
    GameObject clone = Instantiate(tmpl, &pt);
    ASSERT_TRUE(clone);
    EXPECT_TRUE(clone.activeInHierarchy());
    EXPECT_EQ(clone.transform().parent(), parent.transform());
    // Looked up through the clone, so the comparisons below are against the copied child and not
    // the template's.
    GameObject cloneInner = clone.transform().Find("Inner").gameObject();
    Linker* cRoot = clone.GetComponent<Linker>();
    Linker* cInner = cloneInner.GetComponent<Linker>();
    ASSERT_NE(cRoot, nullptr);
    ASSERT_NE(cInner, nullptr);
    EXPECT_EQ(cRoot->target, cloneInner);
    EXPECT_EQ(cRoot->node, cloneInner.transform());
    EXPECT_EQ(cRoot->peer.Get(), cInner);
    EXPECT_EQ(cInner->peer.Get(), cRoot);
    EXPECT_EQ(cInner->target, outside) << "a reference outside the clone is kept";
    EXPECT_EQ(cInner->value, 7);
    // The template is untouched.
    EXPECT_EQ(rootLink->target, inner);
}

TEST_F(WorldTest, CloneUnderParentKeepsLocalPlacement) {
    GameObject tmpl = world.CreateTemplateObject("T");
    tmpl.transform().SetLocalPosition(Vec3(0, 1, 0));
    GameObject parent = world.CreateObject("P");
    parent.transform().SetPosition(Vec3(10, 0, 0));
    const Transform pt = parent.transform();
    GameObject c = Instantiate(tmpl, &pt);
    // The local position is carried over unchanged and the parent's is added: (0, 1, 0) under (10,
    // 0, 0) lies at (10, 1, 0).
    ExpectNear(c.transform().localPosition(), Vec3(0, 1, 0));
    ExpectNear(c.transform().position(), Vec3(10, 1, 0));
    GameObject top = Instantiate(tmpl);
    ExpectNear(top.transform().position(), Vec3(0, 1, 0));
}

TEST_F(WorldTest, KeptObjectSurvivesASingleSceneLoad) {
    // A made-up loader: every build index gives one object named after it.
    const World::SceneLoader previous = World::GetSceneLoader();
    // The loader belongs to World as a whole, not to this one world, which is why the previous one
    // was saved. Passing the handle on puts the new object into the scene being loaded.
    World::SetSceneLoader([](World& w, int index, int handle) {
        w.CreateObject("scene" + std::to_string(index), {}, handle);
        return true;
    });
    ASSERT_TRUE(world.LoadScene(0, LoadSceneMode::Single));
    GameObject kept = world.CreateObject("Kept");
    KeepAcrossLoads(kept);
    ASSERT_TRUE(world.LoadScene(1, LoadSceneMode::Additive));
    // The kept object does not add to the count: only the two loaded scenes do.
    EXPECT_EQ(world.sceneCount(), 2);
    EXPECT_TRUE(GameObject::Find("scene0"));
    EXPECT_TRUE(GameObject::Find("scene1"));
    // A single load drops both earlier scenes, so scene0 is gone while the kept object stays.
    ASSERT_TRUE(world.LoadScene(1, LoadSceneMode::Single));
    EXPECT_EQ(world.sceneCount(), 1);
    EXPECT_FALSE(GameObject::Find("scene0"));
    EXPECT_TRUE(kept);
    EXPECT_TRUE(GameObject::Find("Kept"));
    World::SetSceneLoader(previous);
}

} // namespace

/*
 * Checks loading assets by path with an optional cache, cloning templates into the scene, and
 * searching a hierarchy for a named node. The first fixture writes a small template and a text
 * into a temporary folder; its tests alter files between loads and count log lines to tell a
 * cached answer from a fresh read. The cache belongs to one shared ResourceMgr instance, and the
 * sizes compared here presume that it is empty when a test starts. The second fixture builds trees
 * from slash paths and identifies the node found by names with sibling indices.
 */
#include "game/core/ResourceMgr.h"
#include "game/core/TransformHelper.h"

#include "tests/game/core/CoreFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssets.h"

#include "engine/resources/Resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Mgr::ResourceMgr;
using testing_support::LogCapture;

namespace {

// The three texts are prefixes to which the path is appended directly. In English they say that
// the resource was not found in Resources, that the asset object is cached, and that creating an
// object from the resource failed.
const std::string kMissing = "Resources中找不到资源：";
const std::string kCached = "Asset对象被缓存,Resource'path=";
const std::string kCloneFailed = "从Resource创建对象失败：";

class ResourceMgrTest : public core_test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        world.CreateScene("Main");
        // Position, rotation and scale all differ from their defaults, so a clone that loses one
        // of them is noticed; the child shows that the subtree is copied as well.
        assets.Write("Prefabs/Thing.prefab.json",
                     R"({ "name": "Thing", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
                          "children": [ { "name": "Part" } ] })");
        assets.Write("Config/Note.json", "first text");
    }
    ResourceMgr& res() { return ResourceMgr::Instance(); }
    testing_support::TempAssets assets;
    LogCapture log;
};

TEST_F(ResourceMgrTest, ACachedPathAnswersFromTheCacheWithoutLoadingAgain) {
    const std::optional<std::string> first = res().Load<std::string>("Config/Note", true);
    // From here on a fresh read would give "changed on disk", so getting the first text again
    // proves that the file was not read.
    assets.Write("Config/Note.json", "changed on disk");
    const std::optional<std::string> second = res().Load<std::string>("Config/Note", true);
    // The flag decides only whether a loaded asset is stored. The cache is consulted either way,
    // so an entry stored earlier answers here too.
    const std::optional<std::string> third = res().Load<std::string>("Config/Note", false);
    EXPECT_EQ(first.value_or(""), "first text");
    EXPECT_EQ(second.value_or(""), "first text");
    EXPECT_EQ(third.value_or(""), "first text");
    EXPECT_EQ(log.Count(kCached + "Config/Note"), 1);
    EXPECT_EQ(log.lines().size(), 1u);

    const engine::GameObject t1 = res().Load<engine::GameObject>("Prefabs/Thing", true);
    const engine::GameObject t2 = res().Load<engine::GameObject>("Prefabs/Thing", false);
    EXPECT_TRUE(t1);
    EXPECT_EQ(t1, t2);
    // One entry for the text and one for the template; the repeated loads added none.
    EXPECT_EQ(res().CacheSize(), 2u);
}

TEST_F(ResourceMgrTest, AMissingPathLoadedWithTheCacheStaysMissingSilently) {
    EXPECT_FALSE(res().Load<std::string>("Config/Later", true));
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].text, kMissing + "Config/Later");
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Warning);
    // The miss itself is stored, which is why the line about caching follows the warning. Later
    // loads of this path find that entry and stay silent, even after the file has appeared.
    EXPECT_EQ(log.lines()[1].text, kCached + "Config/Later");
    EXPECT_EQ(log.lines()[1].level, engine::LogLevel::Info);
    log.Clear();
    assets.Write("Config/Later.json", "now it exists");
    EXPECT_FALSE(res().Load<std::string>("Config/Later", false));
    EXPECT_FALSE(res().Load<std::string>("Config/Later", true));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ResourceMgrTest, WithoutTheCacheEveryMissWarnsAndNothingIsKept) {
    EXPECT_FALSE(res().Load<engine::GameObject>("Prefabs/Nothing", false));
    // A path that climbs out of the asset folder is treated as an ordinary miss, with the same
    // warning.
    EXPECT_FALSE(res().Load<engine::GameObject>("../outside", false));
    EXPECT_FALSE(res().Load<engine::GameObject>("Prefabs/Nothing", false));
    EXPECT_EQ(log.Count(kMissing + "Prefabs/Nothing"), 2);
    EXPECT_EQ(log.Count(kMissing + "../outside"), 1);
    EXPECT_EQ(log.CountContaining(kCached), 0);
    EXPECT_EQ(res().CacheSize(), 0u);
}

TEST_F(ResourceMgrTest, ACachedEntryOfAnotherKindGivesNothing) {
    // This file makes a text available under the very same path, so the failed text load below
    // comes from the cached template and not from a missing file.
    assets.Write("Prefabs/Thing.json", "a text with the template's path");
    EXPECT_TRUE(res().Load<engine::GameObject>("Prefabs/Thing", true));
    EXPECT_FALSE(res().Load<std::string>("Prefabs/Thing", false));
    // Asking for caching does not replace the entry: the path alone is the key, and the first kind
    // stored under it stays. The count of one caching line below confirms it.
    EXPECT_FALSE(res().Load<engine::Texture>("Prefabs/Thing", true));
    EXPECT_EQ(log.CountContaining(kMissing), 0);
    EXPECT_EQ(log.Count(kCached + "Prefabs/Thing"), 1);
}

TEST_F(ResourceMgrTest, TexturesLoadFromPngFiles) {
    engine::Resources::SetRoot(testing_support::RepoAssets());
    const std::shared_ptr<const engine::Texture> face = res().Load<engine::Texture>("Emoticon/1", true);
    // With the temporary folder as root again, the next load of the same picture can only be
    // answered by the cache, and it must return the same shared object.
    engine::Resources::SetRoot(assets.root());
    ASSERT_NE(face, nullptr);
    EXPECT_GT(face->Width(), 0);
    EXPECT_EQ(res().Load<engine::Texture>("Emoticon/1", false), face);
    EXPECT_EQ(res().Load<engine::Texture>("Emoticon/9", false), nullptr);
    EXPECT_EQ(log.Count(kMissing + "Emoticon/9"), 1);
}

TEST_F(ResourceMgrTest, ACloneUnderAParentKeepsTheTemplatesLocalPlacement) {
    engine::GameObject parent = world.CreateObject("Parent");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetEulerAngles({0, 180, 0});
    // An existing child shows that the clone is appended after it, at sibling index 1.
    world.CreateObject("FirstChild", parent.transform());
    const engine::GameObject clone = res().CreateSceneObject("Prefabs/Thing", parent.transform(), false);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone.transform().parent(), parent.transform());
    EXPECT_EQ(clone.transform().GetSiblingIndex(), 1);
    const engine::Vec3 local = clone.transform().localPosition();
    EXPECT_NEAR(glm::distance(local, engine::Vec3(1, 2, 3)), 0.0f, 1e-5f);
    // Turned with the parent: world x = 10 - 1, z = -3.
    EXPECT_NEAR(glm::distance(clone.transform().position(), engine::Vec3(9, 2, -3)), 0.0f, 1e-4f);
    // The rotation is compared locally: it stays at the template's 90 degrees, although the parent
    // is turned by 180.
    EXPECT_NEAR(clone.transform().localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_NEAR(clone.transform().localScale().x, 2.0f, 1e-6f);
    EXPECT_TRUE(clone.transform().Find("Part"));
    EXPECT_EQ(res().CacheSize(), 0u);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ResourceMgrTest, ACloneWithoutAParentSitsAtTheTopWithItsOwnPlacement) {
    // An empty Transform means no parent, unlike a destroyed one, which the next test shows to be
    // refused.
    const engine::GameObject clone = res().CreateSceneObject("Prefabs/Thing", engine::Transform(), false);
    ASSERT_TRUE(clone);
    EXPECT_FALSE(clone.transform().parent());
    EXPECT_NEAR(glm::distance(clone.transform().position(), engine::Vec3(1, 2, 3)), 0.0f, 1e-5f);
    EXPECT_TRUE(clone.activeInHierarchy());
}

TEST_F(ResourceMgrTest, NoTemplateOrAGoneParentGivesNoCloneAndTheTwoWarnings) {
    // With caching asked for, one failed call leaves three lines: the miss, the caching of that
    // miss, and the failed creation.
    EXPECT_FALSE(res().CreateSceneObject("Prefabs/Nothing", engine::Transform(), true));
    EXPECT_EQ(log.Count(kMissing + "Prefabs/Nothing"), 1);
    EXPECT_EQ(log.Count(kCached + "Prefabs/Nothing"), 1);
    EXPECT_EQ(log.Count(kCloneFailed + "Prefabs/Nothing"), 1);

    engine::GameObject parent = world.CreateObject("Parent");
    engine::Destroy(parent);
    Frames(1);
    EXPECT_FALSE(res().CreateSceneObject("Prefabs/Thing", parent.transform(), false));
    // The template exists, so a clone could have been made and left at the top level; finding none
    // shows that a vanished parent stops the creation altogether.
    EXPECT_FALSE(engine::GameObject::Find("Thing"));
    EXPECT_EQ(log.Count(kCloneFailed + "Prefabs/Thing"), 1);
}

TEST_F(ResourceMgrTest, ConfigFilesAreReadFromTheConfigFolderSilently) {
    EXPECT_EQ(res().ReadConfigFile("Note").value_or(""), "first text");
    EXPECT_FALSE(res().ReadConfigFile("Absent"));
    EXPECT_FALSE(res().ReadConfigFile("../Prefabs/Thing"));
    // Unlike Load, reading a configuration file neither warns about a miss nor stores anything in
    // the cache.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(res().CacheSize(), 0u);
}

// ---- the deep search ----

class Marker : public engine::Component {
    ENGINE_COMPONENT(Marker)
};

class FindDeepTest : public core_test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        world.CreateScene("Main");
    }
    // Builds a hierarchy under "Root" from slash paths, parents first, in child order.
    engine::Transform Build(const std::vector<std::string>& paths) {
        // Each call makes another Root and leaves earlier ones in the world, so a search must
        // start from the returned transform and not look for the root by name.
        root = world.CreateObject("Root").transform();
        for (const std::string& path : paths) {
            engine::Transform parent = root;
            std::string name = path;
            // "A/P/X" goes under the node at "A/P" with the name "X"; a path without a slash goes
            // directly under Root. The parent's path must already have been built.
            if (const size_t slash = path.rfind('/'); slash != std::string::npos) {
                parent = Node(path.substr(0, slash));
                name = path.substr(slash + 1);
            }
            world.CreateObject(name, parent);
        }
        return root;
    }
    // The node at a path of child indices written as names, e.g. "A/B" (first match at each step).
    engine::Transform Node(const std::string& path) const {
        engine::Transform t = root;
        size_t start = 0;
        while (start <= path.size()) {
            // For "A/B" the first pass finds the slash at 1, takes "A" and moves the start to 2;
            // the second finds none, takes "B" and ends the loop.
            const size_t slash = path.find('/', start);
            const std::string part =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            t = t.Find(part);
            if (slash == std::string::npos) {
                break;
            }
            start = slash + 1;
        }
        return t;
    }
    // Climbs from the node to the root and puts each step in front, so X below A and P grows from
    // "X#0" to "P#0/X#0" to "A#0/P#0/X#0". The index tells siblings of the same name apart. An
    // empty node and the root itself both give an empty path.
    static std::string PathOf(engine::Transform t, engine::Transform root) {
        std::string path;
        while (t && t != root) {
            path = path.empty() ? t.name() + "#" + std::to_string(t.GetSiblingIndex())
                                : t.name() + "#" + std::to_string(t.GetSiblingIndex()) + "/" + path;
            t = t.parent();
        }
        return path;
    }
    // Set by Build and the starting point of Node, so Build must run first.
    engine::Transform root;
};

TEST_F(FindDeepTest, ChildrenAreTestedByNameBeforeDescending) {
    // All children of a node are compared before the search enters the first of them, and a
    // subtree is finished before the next begins. In the second case it therefore finds A/P/X,
    // three levels down, ahead of B/X at two, which a search level by level would not.
    const struct {
        const char* label;
        std::vector<std::string> tree;
        const char* target;
        const char* found; // path with sibling indices, "" for nothing
    } cases[] = {
        {"a direct child beats a deeper node met first", {"A", "A/X", "X"}, "X", "X#1"},
        {"only in the subtrees of children 0 and 1: child 0's",
         {"A", "B", "A/P", "A/P/X", "B/X"},
         "X",
         "A#0/P#0/X#0"},
        {"inside a subtree, its children before its grandchildren",
         {"A", "A/B", "A/B/X", "A/X"},
         "X",
         "A#0/X#1"},
        {"the first of two same-named children", {"Y", "X", "X"}, "X", "X#1"},
        {"the searched node itself is never a candidate", {"A", "A/B"}, "Root", ""},
        {"no such name", {"A", "A/B"}, "Z", ""},
        {"names match exactly", {"center", "A", "A/Center "}, "Center", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const engine::Transform r = Build(c.tree);
        const engine::Transform found =
            Helper::TransformHelper::FindDeepTransform<engine::Transform>(r, c.target);
        EXPECT_EQ(PathOf(found, r), c.found);
        // Needed beside the path, because finding the root by mistake would also give an empty
        // path.
        EXPECT_EQ(static_cast<bool>(found), std::string(c.found) != "");
    }
}

TEST_F(FindDeepTest, TheComponentComesFromTheFirstNodeWithTheNameOnly) {
    const engine::Transform r = Build({"A", "A/Target", "Target"});
    Marker* onDeep = Node("A/Target").gameObject().AddComponent<Marker>();
    // The direct child "Target" is found first and has no Marker: the search stops there.
    EXPECT_EQ(Helper::TransformHelper::FindDeepTransform<Marker>(r, "Target"), nullptr);
    // Started from A, the search cannot see the direct child of Root and reaches the deeper
    // Target, which has the Marker.
    EXPECT_EQ(Helper::TransformHelper::FindDeepTransform<Marker>(Node("A"), "Target"), onDeep);
    EXPECT_EQ(Helper::TransformHelper::FindDeepTransform<engine::GameObject>(Node("A"), "Target"),
              onDeep->gameObject());
    EXPECT_FALSE(
        Helper::TransformHelper::FindDeepTransform<engine::Transform>(engine::Transform(), "Target"));
}

TEST_F(FindDeepTest, InactiveNodesAreSearchedToAnyDepth) {
    const engine::Transform r = Build({"A", "A/B"});
    Node("A").gameObject().SetActive(false);
    // Node walks through A after it was switched off, so stepping down by name does not depend on
    // the active state either.
    engine::Transform t = Node("A/B");
    // A chain of a thousand links, all below the inactive node, puts the target far deeper than
    // the small trees above.
    for (int i = 0; i < 1000; ++i) {
        t = world.CreateObject("Link", t).transform();
    }
    world.CreateObject("Bottom", t);
    const engine::Transform found =
        Helper::TransformHelper::FindDeepTransform<engine::Transform>(r, "Bottom");
    ASSERT_TRUE(found);
    // Comparing the parent shows that the node found is the one at the very end of the chain.
    EXPECT_EQ(found.parent(), t);
}

} // namespace

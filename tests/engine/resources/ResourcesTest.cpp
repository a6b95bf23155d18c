/*
 * Checks how resource paths turn into files and how prefab and scene JSON turns into objects with
 * components and references. The loading tests write small JSON files into a TempAssets folder,
 * load them through Resources or the world, and compare the resulting objects and the log lines
 * that LogCapture took. Holder, with Joint in its list, is the component the JSON names, and its
 * Fields visit ties each JSON key to a member, so bad keys, enum names and node paths are provoked
 * through it. Files have to be written, and the capture begun, before the load they are meant for.
 */
#include "engine/resources/Resources.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/physics/Physics.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssets.h"
#include "tests/support/WorldFixture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace engine;
using testing_support::LogCapture;
using testing_support::TempAssets;
using testing_support::WorldTest;

namespace {

enum class Hue { Red, Blue };
// The names stand in the order of the enumerators, because a name's position is what ties it to a
// value: "Blue" at index 1 is Hue::Blue. A new Hue needs its name at the same position.
constexpr const char* kHueNames[] = {"Red", "Blue"};

// A plain struct rather than a component. Having its own Fields lets it be an element of a visited
// list, and a mistake inside it is then reported with its index, as in "joints[0].rings".
struct Joint {
    Transform node;
    int rings = 0;
    void Fields(FieldVisitor& v) {
        v.Field("node", node);
        v.Field("rings", rings);
    }
};

// Holds one field of each kind the loader is tried on here: an enum, a number, a list of structs
// and a reference to another component. The strings given in Fields are the JSON keys, so a rename
// there breaks the prefab texts below.
class Holder : public Component {
    ENGINE_COMPONENT(Holder)
public:
    Hue hue = Hue::Red;
    float speed = 1.0f;
    std::vector<Joint> joints;
    // In JSON this is the path of a node, and the loader looks up the Holder on that node. A node
    // without one is refused, as the WrongRefType case shows.
    Ref<Holder> peer;
    void Fields(FieldVisitor& v) override {
        v.Enum("hue", hue, kHueNames);
        v.Field("speed", speed);
        v.List("joints", joints);
        v.Field("peer", peer);
    }
};
ENGINE_REGISTER_COMPONENT(Holder);

// CheckPath answers with a problem, and an empty answer means the path is accepted, hence the
// comparison of empty() with ok. Apart from paths that climb or start at a root, the table refuses
// spellings that would give one file several names, such as a doubled or trailing slash and a "."
// part.
TEST(ResourcePathTest, RejectsPathsThatCouldLeaveTheRoot) {
    const struct {
        const char* path;
        bool ok;
    } cases[] = {
        {"Prefabs/Ball/RedBall", true},
        {"Config/LevelsConfig", true},
        {"", false},
        {"/etc/passwd", false},
        {"../secret", false},
        {"Prefabs/../../x", false},
        {"Prefabs/./Ball", false},
        {"Prefabs//Ball", false},
        {"Prefabs\\Ball", false},
        {"C:/x", false},
        {"Prefabs/Ball/", false},
        {"a\nb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Resources::CheckPath(c.path).empty(), c.ok);
    }
}

TEST(ResourcePathTest, ALinkOutOfTheRootIsMissing) {
    TempAssets assets;
    // The target lies beside the assets root, not in it. Its name includes the root's own folder
    // name, so runs with different roots do not write the same file. Since it is outside the root,
    // the test removes it by hand below.
    const auto outside =
        assets.root().parent_path() / ("outside-" + assets.root().filename().string() + ".json");
    std::ofstream(outside) << "{}";
    std::filesystem::create_symlink(outside, assets.root() / "Link.json");
    // ReadText is given the name without ".json". The link and its target both exist at this
    // point, so the refusal comes from where the link leads and not from a file that is absent.
    EXPECT_FALSE(Resources::ReadText("Link"));
    std::filesystem::remove(outside);
    // An ordinary file in the same root is read as well, which shows that the refusal above was
    // not caused by a root that cannot be read at all.
    assets.Write("Config/A.json", "hello");
    EXPECT_EQ(Resources::ReadText("Config/A").value_or(""), "hello");
}

// Layers named by number, by today's name and by a former name all land on their number; only
// the former name is reported, with the file and the node.
TEST_F(WorldTest, APrefabNamingALayerByAFormerNameLoadsItWithAWarning) {
    // Layer names in a prefab need a table to be looked up in, so it is set before the load.
    LayerMask::SetTable(PhysicsLayers::Default());
    TempAssets assets;
    assets.Write("Prefabs/Layers.prefab.json", R"({"name": "Root", "children": [
        {"name": "ByNumber", "layer": 4}, {"name": "ByName", "layer": "Liquid"},
        {"name": "Former", "layer": "Water"}, {"name": "FormerAim", "layer": "Ignore Raycast"}]})");
    LogCapture log;
    GameObject root = Resources::LoadTemplate("Prefabs/Layers");
    ASSERT_TRUE(root);
    const struct {
        const char* node;
        int layer;
    } cases[] = {{"ByNumber", 4}, {"ByName", 4}, {"Former", 4}, {"FormerAim", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(root.transform().Find(c.node).gameObject().layer(), c.layer);
    }
    // The two lines belong to Former and FormerAim. ByNumber and ByName must load without a line
    // that mentions the prefab, or this count goes up.
    EXPECT_EQ(log.CountContaining("Prefabs/Layers"), 2);
    EXPECT_EQ(
        log.CountContaining("node \"Former\": layer name \"Water\" is no longer used: it is layer 4, now "
                            "named \"Liquid\""),
        1);
    EXPECT_EQ(log.CountContaining("\"Ignore Raycast\" is no longer used: it is layer 2, now named \"NoAim\""),
              1);
}

// Two prefabs are used because paths start from different places. "Hip/Knee" is written in Body
// and is found from the root of each Body instance, while the override's "Enemy2" is written in
// Level and is found from Level's root. Enemy2 also comes after Enemy1 in the file, so the
// reference can only be settled once both nodes exist.
TEST_F(WorldTest, PrefabLoadsWithReferencesNestedInstancesAndOverrides) {
    TempAssets assets;
    assets.Write("Prefabs/Body.prefab.json", R"({
        "name": "Body",
        "components": [{"type": "Holder", "fields": {"hue": "Red", "joints": [{"node": "Hip/Knee", "rings": 2}]}}],
        "children": [{"name": "Hip", "position": [0, 1, 0], "children": [{"name": "Knee", "position": [0, -0.5, 0]}]}]
    })");
    assets.Write("Prefabs/Level.prefab.json", R"({
        "name": "Level",
        "children": [
            {"prefab": "Prefabs/Body", "name": "Enemy1", "position": [5, 0, 0],
             "overrides": [{"path": "", "component": "Holder", "fields": {"hue": "Blue", "peer": "Enemy2"}}]},
            {"prefab": "Prefabs/Body", "name": "Enemy2"}
        ]
    })");
    LogCapture log;
    GameObject level = Resources::LoadTemplate("Prefabs/Level");
    ASSERT_TRUE(level) << (log.lines().empty() ? "" : log.lines().front().text);
    EXPECT_EQ(Resources::LoadTemplate("Prefabs/Level"), level) << "loaded once per World";
    // The checks run on a clone, so they cover two steps at once: the loader settling the
    // references in the template, and Instantiate pointing the copies at nodes of the clone.
    GameObject clone = Instantiate(level);
    GameObject e1 = clone.transform().Find("Enemy1").gameObject();
    GameObject e2 = clone.transform().Find("Enemy2").gameObject();
    ASSERT_TRUE(e1 && e2);
    Holder* h1 = e1.GetComponent<Holder>();
    Holder* h2 = e2.GetComponent<Holder>();
    EXPECT_EQ(h1->hue, Hue::Blue);
    // Enemy2 keeps the Red of Body, which shows that the override on Enemy1 changed that instance
    // alone and not the shared prefab.
    EXPECT_EQ(h2->hue, Hue::Red);
    EXPECT_EQ(h1->peer.Get(), h2);
    ASSERT_EQ(h1->joints.size(), 1u);
    EXPECT_EQ(h1->joints[0].rings, 2);
    EXPECT_EQ(h1->joints[0].node, e1.transform().Find("Hip").Find("Knee"))
        << "remapped into its own instance";
    // World position, summed down the chain without rotation or scale: Enemy1 at (5, 0, 0), Hip
    // one up, Knee half down, which gives x = 5 and y = 0 + 1 - 0.5 = 0.5.
    EXPECT_NEAR(h1->joints[0].node.position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(h1->joints[0].node.position().y, 0.5f, 1e-5f);
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
}

// Each row is a prefab with one mistake and a piece of the message it must give. The row's name
// becomes the file name, and the Cycle row depends on that: its text refers to "Prefabs/Cycle",
// which is the file itself. Some expected pieces stop at "must be ", so the rest of the wording is
// left open.
TEST_F(WorldTest, MalformedPrefabIsOneLineAndLoadsAsMissing) {
    TempAssets assets;
    const struct {
        const char* name;
        const char* text;
        const char* problem;
    } cases[] = {
        {"NotJson", "{ nope", "not valid JSON"},
        {"NotObject", "[1, 2]", "must be a JSON object"},
        {"UnknownType", R"({"name": "x", "components": [{"type": "Nope"}]})",
         "unknown component type \"Nope\""},
        {"BadField", R"({"components": [{"type": "Holder", "fields": {"speed": "fast"}}]})", "speed"},
        {"UnknownField", R"({"components": [{"type": "Holder", "fields": {"sped": 1}}]})",
         "unknown field \"sped\""},
        {"BadEnum", R"({"components": [{"type": "Holder", "fields": {"hue": "Green"}}]})",
         "unknown value \"Green\""},
        {"BadRef", R"({"components": [{"type": "Holder", "fields": {"joints": [{"node": "Nope"}]}}]})",
         "no node at path"},
        {"Cycle", R"({"prefab": "Prefabs/Cycle"})",
         "prefab \"Prefabs/Cycle\" is an instance inside itself (a cycle of prefabs)"},
        {"BadPos", R"({"position": [1, 2]})", "position"},
        // Each problem's whole text, naming the node (or the instance, the component) where it is.
        {"BadName", R"({"name": 3})", "a node: \"name\" must be a string"},
        {"BadTag", R"({"name": "x", "tag": 1})", "node \"x\": \"tag\" must be a string"},
        {"BadLayer", R"({"name": "x", "layer": 40})", "node \"x\": \"layer\" must be 0..31 or a layer name"},
        {"BadActive", R"({"name": "x", "active": 1})", "node \"x\": \"active\" must be true or false"},
        {"BadScale", R"({"name": "x", "scale": [1, 2]})",
         "node \"x\": \"scale\" must be an array of 3 numbers, each "},
        {"UnknownKey", R"({"name": "x", "colour": 1})", "node \"x\": unknown key \"colour\""},
        {"ComponentsNotList", R"({"name": "x", "components": {}})",
         "node \"x\": \"components\" must be an array"},
        {"ComponentWithoutType", R"({"name": "x", "components": [{}]})",
         "node \"x\": a component needs a \"type\" string"},
        {"ComponentUnknownKey", R"({"name": "x", "components": [{"type": "Holder", "colour": 1}]})",
         "node \"x\" component Holder: unknown key \"colour\""},
        {"FieldsNotObject", R"({"name": "x", "components": [{"type": "Holder", "fields": 1}]})",
         "node \"x\" component Holder: \"fields\" must be an object"},
        {"EnabledNotBool", R"({"name": "x", "components": [{"type": "Holder", "enabled": 1}]})",
         "node \"x\" component Holder: \"enabled\" must be true or false"},
        {"PrefabNotPath", R"({"name": "x", "prefab": 1})", "node \"x\": \"prefab\" must be a resource path"},
        {"PrefabAbsent", R"({"name": "x", "prefab": "Prefabs/Absent"})",
         "node \"x\": prefab \"Prefabs/Absent\" cannot be loaded"},
        {"ChildrenNotList", R"({"name": "x", "children": {}})", "node \"x\": \"children\" must be an array"},
        {"WrongRefType",
         R"({"name": "x", "components": [{"type": "Holder", "fields": {"peer": "C"}}], "children": [{"name": "C"}]})",
         "field \"peer\": node \"C\" has no component of the wanted type"},
        {"OverridesNotList", R"({"name": "x", "prefab": "Prefabs/Plain", "overrides": 1})",
         "instance \"x\": \"overrides\" must be an array"},
        {"OverrideNotObject", R"({"name": "x", "prefab": "Prefabs/Plain", "overrides": [1]})",
         "instance \"x\": an override must be an object"},
        {"OverridePathAbsent", R"({"name": "x", "prefab": "Prefabs/Plain", "overrides": [{"path": "Nope"}]})",
         "instance \"x\": override path \"Nope\" names no node"},
        {"OverrideTypeNotText",
         R"({"name": "x", "prefab": "Prefabs/Plain", "overrides": [{"path": "", "component": 1}]})",
         "instance \"x\": override \"component\" must be a string"},
        {"OverrideComponentAbsent",
         R"({"name": "x", "prefab": "Prefabs/Plain", "overrides": [{"path": "Child", "component": "Holder"}]})",
         "instance \"x\": override path \"Child\" has no component Holder"},
        {"OverrideUnknownField",
         R"({"name": "x", "prefab": "Prefabs/Plain", "overrides": [{"path": "", "component": "Holder", "fields": {"sped": 1}}]})",
         "instance \"x\" override Holder: unknown field \"sped\""},
        {"FieldOfWrongType",
         R"({"name": "x", "components": [{"type": "Holder", "fields": {"speed": "fast"}}]})",
         "node \"x\" component Holder: field \"speed\" must be "},
        {"FieldInAList",
         R"({"name": "x", "components": [{"type": "Holder", "fields": {"joints": [{"rings": "two"}]}}]})",
         "node \"x\" component Holder: field \"joints[0].rings\" must be "},
        {"EnumNameUnknown",
         R"({"name": "x", "components": [{"type": "Holder", "fields": {"hue": "Green"}}]})",
         "node \"x\" component Holder: field \"hue\": unknown value \"Green\""},
    };
    // The override rows build on this prefab, so it is written before the loop. Its root has a
    // Holder and its Child has none, which is what lets the OverrideComponentAbsent row find the
    // node but not the component.
    assets.Write("Prefabs/Plain.prefab.json",
                 R"({"name": "Plain", "components": [{"type": "Holder"}], "children": [{"name": "Child"}]})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        assets.Write(std::string("Prefabs/") + c.name + ".prefab.json", c.text);
        // A new capture for each row keeps the count of errors to this load alone.
        LogCapture log;
        EXPECT_FALSE(Resources::LoadTemplate(std::string("Prefabs/") + c.name));
        // One error is required even where a prefab refers to another or to itself, so the failure
        // of the inner load must not add an error line of its own. This is an ASSERT because the
        // next line reads the last captured line.
        ASSERT_EQ(log.CountLevel(LogLevel::Error), 1);
        const std::string& line = log.lines().back().text;
        EXPECT_NE(line.find(std::string("Prefabs/") + c.name + ".prefab.json"), std::string::npos) << line;
        EXPECT_NE(line.find(c.problem), std::string::npos) << line;
    }
    // Neither an absent file nor a path that climbs out of the root is logged as an error; the
    // caller only gets an empty result. The same absent prefab does become an error when another
    // prefab names it, as in the PrefabAbsent row.
    LogCapture log;
    EXPECT_FALSE(Resources::LoadTemplate("Prefabs/Absent"));
    EXPECT_FALSE(Resources::LoadTemplate("../Prefabs/Absent"));
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0) << "a missing file is the caller's to report";
}

// A build index is a position in the "scenes" list of BuildList.json: 0 is First and 1 is Second.
TEST_F(WorldTest, ScenesLoadByBuildIndexAdditively) {
    TempAssets assets;
    assets.Write("Scenes/BuildList.json", R"({"scenes": ["First", "Second"]})");
    // A refers to "B/Child" although B is a later object of the scene. In a scene, then, the path
    // begins with the name of a top-level object, and it is settled after all the objects are
    // made.
    assets.Write(
        "Scenes/First.scene.json",
        R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"peer": "B/Child"}}]}, {"name": "B", "children": [{"name": "Child", "components": [{"type": "Holder"}]}]}]})");
    assets.Write("Scenes/Second.scene.json", R"({"objects": [{"name": "C", "tag": "UIRoot"}]})");
    ASSERT_TRUE(world.LoadScene(0, LoadSceneMode::Single));
    EXPECT_EQ(world.sceneCount(), 1);
    ASSERT_TRUE(world.LoadScene(1, LoadSceneMode::Additive));
    EXPECT_EQ(world.sceneCount(), 2);
    EXPECT_TRUE(GameObject::FindWithTag("UIRoot"));
    // A is looked up after Second was added, so this also shows that an additive load leaves the
    // objects of First and their references in place.
    Holder* a = GameObject::Find("A").GetComponent<Holder>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->peer.Get(), GameObject::Find("Child").GetComponent<Holder>());
    LogCapture log;
    // The list has two entries, so 2 is the first index past its end. The refused load is logged
    // once and the two loaded scenes stay.
    EXPECT_FALSE(world.LoadScene(2, LoadSceneMode::Additive));
    EXPECT_EQ(log.CountContaining("no scene at build index 2"), 1);
    EXPECT_EQ(world.sceneCount(), 2);
}

} // namespace

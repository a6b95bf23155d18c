/*
 * Turns resource paths into files under one root, and their JSON into object trees in the current
 * World. A path passes CheckPath and FindFile, ReadResourceFile reads the text, and ParseJson
 * makes the document that BuildNode walks recursively. Prefabs (LoadTemplateAt) and scenes
 * (LoadSceneFromBuildList) both build the whole tree first and let ResolveReferences connect its
 * nodes afterwards. One BuildContext per file carries the pending references and the error that
 * stops the build. The root, layer resolver and read observer are shared by the whole process, so
 * set them before the loads they should affect.
 */
#include "engine/resources/Resources.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/object/World.h"
#include "engine/resources/JsonFields.h"
#include "engine/resources/JsonText.h"
#include "engine/resources/Limits.h"
#include "engine/services/Log.h"

#include <nlohmann/json.hpp>
#include <spdlog/fmt/fmt.h>

#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The environment is looked at once, on the first call; an unset or empty variable gives the
// built-in default. SetRoot assigns through the returned reference, so it replaces either choice
// for later lookups.
fs::path& RootPath() {
    static fs::path root = [] {
        if (const char* env = std::getenv("PRISMGUN_ASSETS"); env != nullptr && *env != '\0') {
            return fs::path(env);
        }
        return fs::path(PRISMGUN_DEFAULT_ASSETS);
    }();
    return root;
}

Resources::LayerResolver g_layerResolver = nullptr;
Resources::ReadObserver g_readObserver;

// Templates are loaded once per World; misses are remembered too.
class TemplateCache : public WorldSystem {
public:
    // Keyed by resource path without extension. A default ObjectId marks a load that failed or is
    // still running, so such a path gives an empty object and its file is not read again.
    std::unordered_map<std::string, ObjectId> templates;
    std::unordered_set<std::string> loading; // the files being built now, outermost first
};
ENGINE_REGISTER_SYSTEM(TemplateCache, 1000);

// The text of a resource file, or nothing and a line naming the file (relative to the root) and
// the problem.
std::optional<std::string> ReadResourceFile(const fs::path& p, const std::string& label, std::size_t maxBytes,
                                            std::string* problem = nullptr) {
    std::string error;
    std::optional<std::string> text = ReadFileCapped(p, maxBytes, error);
    if (!text) {
        Log::Error("{}: {}", label, error);
        if (problem != nullptr) {
            *problem = error;
        }
    }
    // The observer gets text that was read in full, before any parsing, so it also sees files
    // whose JSON is refused later. Failed reads are not passed on.
    if (text && g_readObserver) {
        g_readObserver(p, *text);
    }
    return text;
}

// ---------------- building hierarchies from JSON ----------------

struct BuildContext {
    // Label for messages: the resource path with its extension, relative to the root.
    std::string file;
    std::string error;
    // Filled while components are read and resolved only when the whole file is built, because a
    // field may name a node that comes later.
    std::vector<PendingReference> refs;
    int scene = kTemplateScene;
    int depth = 0;     // prefab instances around this file
    int nodeDepth = 0; // nodes around the one being built, in this file
};

GameObject LoadTemplateAt(std::string_view path, int depth);

// The first problem met is the one reported.
template <class... Args>
void SetError(BuildContext& ctx, fmt::format_string<Args...> problem, Args&&... args) {
    // A non-empty error is also the stop signal: the builders return void or a possibly empty
    // object, and their callers test ctx.error. Later problems are often results of the first, so
    // they must not overwrite it.
    if (ctx.error.empty()) {
        ctx.error = fmt::format(problem, std::forward<Args>(args)...);
    }
}

// Takes the name from the JSON because it is needed before the object exists or has been given its
// name. It must cope with any value, so a missing or non-string name gives the general label.
std::string NodeLabel(const json& node) {
    if (node.is_object()) {
        auto it = node.find("name");
        if (it != node.end() && it->is_string()) {
            return fmt::format("node \"{}\"", it->get<std::string>());
        }
    }
    return "a node";
}

// Stores each number as it passes, so after a failure out may hold the first one or two. Callers
// should read into a temporary, as ApplyNodeProperties does, and use it only on success.
bool ReadVec3(const json& j, double maxMagnitude, Vec3& out) {
    if (!j.is_array() || j.size() != 3) {
        return false;
    }
    for (size_t i = 0; i < 3; ++i) {
        if (!ReadBoundedNumber(j[i], maxMagnitude, out[static_cast<int>(i)])) {
            return false;
        }
    }
    return true;
}

// Sets the plain properties of a node and also serves overrides without a component. The json type
// keeps object keys sorted, so they are applied in alphabetical order and not in file order; no
// branch may rely on an earlier one. Properties applied before a bad key stay applied, and the
// caller drops the whole build.
void ApplyNodeProperties(const json& node, GameObject go, BuildContext& ctx) {
    const std::string label = NodeLabel(node);
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        if (key == "name") {
            if (!v.is_string()) {
                return SetError(ctx, "{}: \"name\" must be a string", label);
            }
            go.SetName(v.get<std::string>());
        } else if (key == "tag") {
            if (!v.is_string()) {
                return SetError(ctx, "{}: \"tag\" must be a string", label);
            }
            go.SetTag(v.get<std::string>());
        } else if (key == "layer") {
            // Stays -1 for values that are neither an integer nor a string, such as 3.5 or true,
            // and for names when no resolver is set, so the one range check below refuses them
            // all. A note from the resolver is only a warning.
            int layer = -1;
            if (v.is_number_integer()) {
                layer = v.get<int>();
            } else if (v.is_string()) {
                std::string note;
                layer = Resources::ResolveLayer(v.get<std::string>(), &note);
                if (!note.empty()) {
                    Log::Warning("{}: {}: {}", ctx.file, label, note);
                }
            }
            if (layer < 0 || layer > 31) {
                return SetError(ctx, "{}: \"layer\" must be 0..31 or a layer name", label);
            }
            go.SetLayer(layer);
        } else if (key == "active") {
            if (!v.is_boolean()) {
                return SetError(ctx, "{}: \"active\" must be true or false", label);
            }
            World::Current().SetActiveWhileBuilding(go.id(), v.get<bool>());
        } else if (key == "position" || key == "rotation" || key == "scale") {
            Vec3 x(0.0f);
            // The bound follows the key and appears in the message too: a scale of [1, 1, 20000]
            // fails because 20000 is above kMaxScale, 10000, while the same number is accepted as
            // a position.
            const double bound = key == "position"   ? limits::kMaxPosition
                                 : key == "rotation" ? limits::kMaxAngle
                                                     : limits::kMaxScale;
            if (!ReadVec3(v, bound, x)) {
                return SetError(ctx, "{}: \"{}\" must be an array of 3 numbers, each {}", label, key,
                                BoundText(bound));
            }
            if (key == "position") {
                go.transform().SetLocalPosition(x);
            } else if (key == "rotation") {
                go.transform().SetLocalEulerAngles(x);
            } else {
                go.transform().SetLocalScale(x);
            }
        } else if (key != "components" && key != "children" && key != "prefab" && key != "overrides") {
            // The four structural keys excluded above are handled by BuildNode. Anything else is
            // an error, so that a misspelt key is reported and not silently lost.
            return SetError(ctx, "{}: unknown key \"{}\"", label, key);
        }
    }
}

// On false the reason is already in ctx.error. References among the fields are only queued in
// ctx.refs here; they get their values in ResolveReferences.
bool ApplyFields(Component& c, const json& fields, const std::string& where, BuildContext& ctx) {
    if (!fields.is_object()) {
        SetError(ctx, "{}: \"fields\" must be an object", where);
        return false;
    }
    if (std::string problem = ReadComponentFields(c, fields, ctx.refs); !problem.empty()) {
        SetError(ctx, "{}: {}", where, problem);
        return false;
    }
    return true;
}

// Runs after the node's properties, so the label can use the object's real name, which for a
// prefab instance may come from the template.
void AddComponents(const json& list, GameObject go, BuildContext& ctx) {
    const std::string label = fmt::format("node \"{}\"", go.name());
    if (!list.is_array()) {
        return SetError(ctx, "{}: \"components\" must be an array", label);
    }
    for (const json& cj : list) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            return SetError(ctx, "{}: a component needs a \"type\" string", label);
        }
        const std::string type = cj["type"].get<std::string>();
        std::unique_ptr<Component> c = ComponentRegistry::Create(type);
        if (c == nullptr) {
            return SetError(ctx, "{}: unknown component type \"{}\"", label, type);
        }
        // Ownership moves to the World here, so the code below must use the returned pointer; c is
        // empty from now on.
        Component* added = World::Current().AddComponent(go.id(), std::move(c));
        const std::string where = fmt::format("{} component {}", label, type);
        // Keys are checked before fields are applied, so a misspelling such as "field" stops the
        // load instead of leaving the component with its defaults.
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields") {
                return SetError(ctx, "{}: unknown key \"{}\"", where, it.key());
            }
        }
        if (cj.contains("fields") && !ApplyFields(*added, cj["fields"], where, ctx)) {
            return;
        }
        if (cj.contains("enabled")) {
            if (!cj["enabled"].is_boolean()) {
                return SetError(ctx, "{}: \"enabled\" must be true or false", where);
            }
            added->SetEnabled(cj["enabled"].get<bool>());
        }
    }
}

// Walks one child name per step. For "Body/Arm" it finds "Body" (0 to 4), continues at 5, finds
// "Arm" and ends with start at 9, past the size of 8. An empty path gives root itself, and a step
// that finds nothing ends the loop with an empty Transform.
Transform FindPath(Transform root, std::string_view path) {
    Transform t = root;
    size_t start = 0;
    while (t && start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            slash = path.size();
        }
        t = t.Find(path.substr(start, slash - start));
        start = slash + 1;
    }
    return t;
}

// Applies the entries in list order, so a later one wins over an earlier one for the same
// property. References in override fields go into the outer file's ctx.refs and are therefore
// looked up from that file's nodes, not from inside the prefab.
void ApplyOverrides(const json& list, GameObject instance, BuildContext& ctx) {
    const std::string label = fmt::format("instance \"{}\"", instance.name());
    if (!list.is_array()) {
        return SetError(ctx, "{}: \"overrides\" must be an array", label);
    }
    for (const json& o : list) {
        if (!o.is_object()) {
            return SetError(ctx, "{}: an override must be an object", label);
        }
        const std::string path = o.value("path", std::string());
        // Without a "path" the override targets the instance's own root, since FindPath returns
        // its start for an empty path.
        Transform target = FindPath(instance.transform(), path);
        if (!target) {
            return SetError(ctx, "{}: override path \"{}\" names no node", label, path);
        }
        if (o.contains("component")) {
            if (!o["component"].is_string()) {
                return SetError(ctx, "{}: override \"component\" must be a string", label);
            }
            const std::string type = o["component"].get<std::string>();
            Component* found = nullptr;
            // When a node has several components of this type, only the first one can be reached
            // by an override.
            for (Component* c : target.gameObject().AllComponents()) {
                if (c->TypeName() == type) {
                    found = c;
                    break;
                }
            }
            if (found == nullptr) {
                return SetError(ctx, "{}: override path \"{}\" has no component {}", label, path, type);
            }
            if (o.contains("fields") &&
                !ApplyFields(*found, o["fields"], fmt::format("{} override {}", label, type), ctx)) {
                return;
            }
            if (o.contains("enabled") && o["enabled"].is_boolean()) {
                found->SetEnabled(o["enabled"].get<bool>());
            }
        } else {
            // Works on a copy without "path", because ApplyNodeProperties would refuse that key as
            // unknown.
            json props = o;
            props.erase("path");
            ApplyNodeProperties(props, target.gameObject(), ctx);
        }
        if (!ctx.error.empty()) {
            return;
        }
    }
}

// Builds one node and, by recursion, everything under it. The order matters: the object is created
// or instantiated, then gets its properties, components and children, and overrides come last so
// that their paths can reach all of these. An empty parent makes a root object.
GameObject BuildNode(const json& node, Transform parent, BuildContext& ctx) {
    if (!node.is_object()) {
        SetError(ctx, "a node must be a JSON object");
        return {};
    }
    World& w = World::Current();
    GameObject go;
    if (node.contains("prefab")) {
        const json& p = node["prefab"];
        if (!p.is_string()) {
            SetError(ctx, "{}: \"prefab\" must be a resource path", NodeLabel(node));
            return {};
        }
        // A scene or a directly requested template has depth 0 and a prefab it names loads at
        // depth 1, so a file loaded at depth 16 may not contain instances itself.
        if (ctx.depth >= limits::kMaxPrefabNesting) {
            SetError(ctx, "{}: prefab instances nest deeper than {} (a cycle?)", NodeLabel(node),
                     limits::kMaxPrefabNesting);
            return {};
        }
        const std::string instance = p.get<std::string>();
        // Must come before LoadTemplateAt, which would find the placeholder entry and report a
        // plain miss. If A holds B and B holds A, the cycle is noticed while B is built: B fails
        // with this message, and then A fails because B cannot be loaded.
        if (w.GetSystem<TemplateCache>()->loading.contains(instance)) {
            SetError(ctx, "{}: prefab \"{}\" is an instance inside itself (a cycle of prefabs)",
                     NodeLabel(node), instance);
            return {};
        }
        GameObject tmpl = LoadTemplateAt(instance, ctx.depth + 1);
        if (!tmpl) {
            // An empty answer means the file itself is fine to open, so the fault lies in its
            // content, which LoadTemplateAt logged when it tried to load it.
            const std::string why = Resources::WhyNotFound(instance, ".prefab.json");
            if (why.empty()) {
                SetError(ctx, "{}: prefab \"{}\" cannot be loaded", NodeLabel(node), instance);
            } else {
                SetError(ctx, "{}: prefab \"{}\" cannot be loaded ({})", NodeLabel(node), instance, why);
            }
            return {};
        }
        go = w.Instantiate(tmpl, parent.id(), false, ctx.scene);
        if (!parent) {
            // Instantiate put a root instance at the template's own placement; the node below may
            // override it.
        }
    } else {
        go = w.CreateObject("", parent, ctx.scene);
    }
    ApplyNodeProperties(node, go, ctx);
    if (ctx.error.empty() && node.contains("components")) {
        AddComponents(node["components"], go, ctx);
    }
    if (ctx.error.empty() && node.contains("children")) {
        const json& kids = node["children"];
        const std::string label = fmt::format("node \"{}\"", go.name());
        if (!kids.is_array()) {
            SetError(ctx, "{}: \"children\" must be an array", label);
        } else if (kids.size() > limits::kMaxChildrenPerNode) {
            SetError(ctx, "{}: {} children, more than {}", label, kids.size(), limits::kMaxChildrenPerNode);
        } else if (!kids.empty() && ctx.nodeDepth + 1 >= limits::kMaxNodeDepth) {
            // Node building recurses: a deeper file would end the game on a stack overflow.
            SetError(ctx, "{}: nodes nest deeper than {}", label, limits::kMaxNodeDepth);
        } else {
            // Counts levels within this file only; a nested prefab starts again at 0 with its own
            // context. The root is built at 0, so a node at 63, the 64th level, may have no
            // children (63 + 1 >= 64), though an empty array is accepted.
            ++ctx.nodeDepth;
            for (const json& k : kids) {
                BuildNode(k, go.transform(), ctx);
                if (!ctx.error.empty()) {
                    break;
                }
            }
            --ctx.nodeDepth;
        }
    }
    if (ctx.error.empty() && node.contains("overrides")) {
        ApplyOverrides(node["overrides"], go, ctx);
    }
    // Returned even when ctx.error is set, so that LoadTemplateAt can destroy a half-built tree. A
    // non-empty result is therefore no proof of success.
    return go;
}

// Call this once the whole file is built and before any of it is destroyed: the slots are raw
// pointers that are written through here. What a path is relative to is decided by find, which
// differs between prefabs and scenes. The callers look at ctx.error rather than the result.
bool ResolveReferences(BuildContext& ctx, const std::function<Transform(std::string_view)>& find) {
    for (PendingReference& r : ctx.refs) {
        Transform t = find(r.path);
        if (!t) {
            SetError(ctx, "field \"{}\": no node at path \"{}\"", r.field, r.path);
            return false;
        }
        // A slot wants either the node's id or the id of one of its components; for the latter,
        // findComponent picks it from the node that was found.
        if (r.slot.object != nullptr) {
            *r.slot.object = t.id();
        } else if (r.slot.component != nullptr) {
            Component* c = r.slot.findComponent(t.gameObject());
            if (c == nullptr) {
                SetError(ctx, "field \"{}\": node \"{}\" has no component of the wanted type", r.field,
                         r.path);
                return false;
            }
            *r.slot.component = c->id();
        }
    }
    return true;
}

std::optional<json> ParseJson(const std::string& text, std::string& error) {
    return ParseJsonText(text, error);
}

// Returns the cached root of a prefab or builds it once. The depth counts the instances around
// this file and only limits nesting; it is not part of the cache key. An empty object means
// failure, and the failure stays cached for this World.
GameObject LoadTemplateAt(std::string_view path, int depth) {
    World& w = World::Current();
    auto* cache = w.GetSystem<TemplateCache>();
    const std::string key(path);
    if (auto it = cache->templates.find(key); it != cache->templates.end()) {
        return GameObject(it->second);
    }
    // Mark as missing while loading so that a cycle ends here.
    cache->templates[key] = ObjectId{};
    cache->loading.insert(key);
    struct Loaded {
        TemplateCache& cache;
        const std::string& key;
        // Takes the path out of the set on every return below. It refers to key, which is declared
        // earlier and so outlives it.
        ~Loaded() { cache.loading.erase(key); }
    } loaded{*cache, key};
    // A missing file is not logged here; BuildNode adds the reason from WhyNotFound when the
    // prefab is named by another file.
    std::optional<fs::path> file = Resources::FindFile(path, ".prefab.json");
    if (!file) {
        return {};
    }
    const std::string fileLabel = key + ".prefab.json";
    std::optional<std::string> text = ReadResourceFile(*file, fileLabel, limits::kMaxPrefabBytes);
    if (!text) {
        return {};
    }
    std::string error;
    std::optional<json> doc = ParseJson(*text, error);
    if (!doc) {
        Log::Error("{}: {}", fileLabel, error);
        return {};
    }
    BuildContext ctx;
    ctx.file = fileLabel;
    ctx.scene = kTemplateScene;
    ctx.depth = depth;
    GameObject root = BuildNode(*doc, Transform(), ctx);
    if (ctx.error.empty()) {
        // In a prefab an empty path means the root, and other paths start at the root's children,
        // so the root's own name is never part of them.
        ResolveReferences(ctx, [&](std::string_view p) {
            return p.empty() ? root.transform() : FindPath(root.transform(), p);
        });
    }
    if (!ctx.error.empty()) {
        Log::Error("{}: {}", fileLabel, ctx.error);
        // The root is empty if building failed before an object was made. Otherwise the partial
        // tree goes, and the cache keeps its placeholder as the remembered miss.
        if (root) {
            w.DestroyTemplateNow(root.id());
        }
        return {};
    }
    // Looks the entry up again by key, because prefabs loaded during the build add entries to the
    // same map and may invalidate earlier iterators.
    cache->templates[key] = root.id();
    return root;
}

// Loads the scene at a position in the build list: with {"scenes": ["Menu", "Level"]}, index 1
// loads Scenes/Level.scene.json into sceneHandle. Each failure is logged with the file it concerns
// and gives false.
bool LoadSceneFromBuildList(World& w, int buildIndex, int sceneHandle) {
    std::optional<fs::path> listFile = Resources::FindFile("Scenes/BuildList", ".json");
    if (!listFile) {
        Log::Error("Scenes/BuildList.json: missing");
        return false;
    }
    std::string error;
    std::optional<std::string> listText =
        ReadResourceFile(*listFile, "Scenes/BuildList.json", limits::kMaxTextBytes);
    if (!listText) {
        return false;
    }
    std::optional<json> list = ParseJson(*listText, error);
    if (!list || !list->is_object() || !list->contains("scenes") || !(*list)["scenes"].is_array()) {
        // ParseJson leaves error empty on success, so an empty error here means that the JSON is
        // valid but has the wrong shape.
        Log::Error("Scenes/BuildList.json: {}",
                   error.empty() ? std::string("must be an object with a \"scenes\" array") : error);
        return false;
    }
    const json& scenes = (*list)["scenes"];
    // The range tests must stay in front, since the last condition already indexes the array.
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes.size()) ||
        !scenes[static_cast<size_t>(buildIndex)].is_string()) {
        Log::Error("Scenes/BuildList.json: no scene at build index {}", buildIndex);
        return false;
    }
    const std::string name = scenes[static_cast<size_t>(buildIndex)].get<std::string>();
    const std::string path = "Scenes/" + name;
    const std::string fileLabel = path + ".scene.json";
    std::optional<fs::path> file = Resources::FindFile(path, ".scene.json");
    if (!file) {
        Log::Error("{}: missing", fileLabel);
        return false;
    }
    std::optional<std::string> text = ReadResourceFile(*file, fileLabel, limits::kMaxSceneBytes);
    if (!text) {
        return false;
    }
    std::optional<json> doc = ParseJson(*text, error);
    if (!doc) {
        Log::Error("{}: {}", fileLabel, error);
        return false;
    }
    if (!doc->is_object() || !doc->contains("objects") || !(*doc)["objects"].is_array()) {
        Log::Error("{}: must be an object with an \"objects\" array", fileLabel);
        return false;
    }
    if ((*doc)["objects"].size() > limits::kMaxChildrenPerNode) {
        Log::Error("{}: {} root objects, more than {}", fileLabel, (*doc)["objects"].size(),
                   limits::kMaxChildrenPerNode);
        return false;
    }
    // The name is set only after the file has been read and its outline checked, but before
    // objects are built, so a failure during building leaves it set.
    if (SceneInfo* s = w.Scene(sceneHandle)) {
        s->name = name;
    }
    BuildContext ctx;
    ctx.file = fileLabel;
    ctx.scene = sceneHandle;
    std::vector<GameObject> roots;
    for (const json& node : (*doc)["objects"]) {
        roots.push_back(BuildNode(node, Transform(), ctx));
        if (!ctx.error.empty()) {
            break;
        }
    }
    if (ctx.error.empty()) {
        ResolveReferences(ctx, [&](std::string_view p) -> Transform {
            // Scene paths start with a root object's name: "Player/Gun" picks the root "Player"
            // and searches "Gun" below it. The first root with that name decides; if it has no
            // such child, a second root of the same name is not tried.
            const size_t slash = p.find('/');
            const std::string_view first = p.substr(0, slash);
            for (GameObject r : roots) {
                if (r && r.name() == first) {
                    return slash == std::string_view::npos ? r.transform()
                                                           : FindPath(r.transform(), p.substr(slash + 1));
                }
            }
            return {};
        });
    }
    if (!ctx.error.empty()) {
        Log::Error("{}: {}", fileLabel, ctx.error);
        return false; // the World removes what was built
    }
    return true;
}

// The flag only gives the call a place to run during static initialisation; its value carries no
// information.
const bool g_sceneLoaderSet = [] {
    World::SetSceneLoader(&LoadSceneFromBuildList);
    return true;
}();

} // namespace

void Resources::SetRoot(const fs::path& root) {
    RootPath() = root;
}
const fs::path& Resources::Root() {
    return RootPath();
}

// Works on the text alone and returns the first problem, or an empty string. FindFile and
// WhyNotFound both start with it, so they refuse the same paths. The extension is not part of what
// is checked.
std::string Resources::CheckPath(std::string_view path) {
    if (path.empty()) {
        return "empty path";
    }
    if (path.front() == '/') {
        return "absolute path";
    }
    for (char ch : path) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and fall
        // under the 0x20 test, which would refuse UTF-8 names.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            return "backslash in path";
        }
        if (c < 0x20 || c == 0x7f) {
            return "control character in path";
        }
        if (c == ':') {
            return "colon in path";
        }
    }
    size_t start = 0;
    // Using <= lets a trailing slash be seen: for "a/" the second round starts at 2, equal to the
    // size, and finds an empty segment.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            slash = path.size();
        }
        const std::string_view seg = path.substr(start, slash - start);
        if (seg.empty()) {
            return "empty path segment";
        }
        if (seg == "." || seg == "..") {
            return "dot segment in path";
        }
        start = slash + 1;
    }
    return {};
}

// Returns the file's path with links resolved, or nothing for whatever reason; WhyNotFound works
// out which one. The extension is simply appended to the path.
std::optional<fs::path> Resources::FindFile(std::string_view path, std::string_view extension) {
    if (!CheckPath(path).empty()) {
        return std::nullopt;
    }
    std::error_code ec;
    // The root is resolved too, since it may be relative or a link itself and is compared with a
    // resolved path below.
    const fs::path root = fs::weakly_canonical(Root(), ec);
    if (ec) {
        return std::nullopt;
    }
    fs::path file = root / fs::path(std::string(path) + std::string(extension));
    if (!fs::is_regular_file(file, ec)) {
        return std::nullopt;
    }
    // A link may not lead out of the root.
    const fs::path real = fs::weakly_canonical(file, ec);
    if (ec) {
        return std::nullopt;
    }
    // The closing slash makes the prefix end at a folder boundary; otherwise /data/assets would
    // also match /data/assets2/x.json.
    auto rootStr = root.native();
    if (!rootStr.empty() && rootStr.back() != '/') {
        rootStr += '/';
    }
    if (real.native().compare(0, rootStr.size(), rootStr) != 0) {
        return std::nullopt;
    }
    return real;
}

void Resources::SetReadObserver(ReadObserver observer) {
    g_readObserver = std::move(observer);
}

// Repeats the steps of FindFile to put its refusal into words. An empty result means that the file
// is found.
std::string Resources::WhyNotFound(std::string_view path, std::string_view extension) {
    if (std::string bad = CheckPath(path); !bad.empty()) {
        return bad;
    }
    if (FindFile(path, extension)) {
        return {};
    }
    std::error_code ec;
    const fs::path file = Root() / fs::path(std::string(path) + std::string(extension));
    // Looks at the link itself and not its target, so a link to nothing gets past this and is
    // described by CheckReadableFile.
    if (!fs::exists(fs::symlink_status(file, ec))) {
        return "no such file";
    }
    if (std::string why = CheckReadableFile(file); !why.empty()) {
        return why; // a device, a pipe, a folder, or a link to nothing
    }
    return "links out of the asset folder";
}

std::optional<std::string> Resources::ReadText(std::string_view path) {
    std::string problem;
    return ReadText(path, problem);
}

// Tries .json before .txt, so the .json file wins when both exist. Once a file is found its result
// is final: a .json over the size limit does not lead to the .txt. On success problem is left as
// it was.
std::optional<std::string> Resources::ReadText(std::string_view path, std::string& problem) {
    for (const char* ext : {".json", ".txt"}) {
        if (std::optional<fs::path> f = FindFile(path, ext)) {
            return ReadResourceFile(*f, std::string(path) + ext, limits::kMaxTextBytes, &problem);
        }
    }
    // Nothing was found, so this looks for a more telling reason than absence, such as a bad path
    // or a folder of that name. Only if both names are simply absent does the general message
    // below apply.
    for (const char* ext : {".json", ".txt"}) {
        if (const std::string why = WhyNotFound(path, ext); why != "no such file") {
            problem = why;
            return std::nullopt;
        }
    }
    problem = "no such text resource";
    return std::nullopt;
}

GameObject Resources::LoadTemplate(std::string_view path) {
    return LoadTemplateAt(path, 0);
}

// Reads and parses the build list anew on each call, and the read observer sees it each time. A
// list that is missing, unreadable or badly shaped gives -1, the same as an unknown name. For a
// repeated name the first index counts.
int Resources::SceneBuildIndex(std::string_view name) {
    std::optional<fs::path> listFile = FindFile("Scenes/BuildList", ".json");
    std::optional<std::string> text =
        listFile ? ReadResourceFile(*listFile, "Scenes/BuildList.json", limits::kMaxTextBytes) : std::nullopt;
    std::string error;
    std::optional<json> list = text ? ParseJson(*text, error) : std::nullopt;
    if (!list || !list->is_object() || !list->contains("scenes") || !(*list)["scenes"].is_array()) {
        return -1;
    }
    const json& scenes = (*list)["scenes"];
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i].is_string() && scenes[i].get<std::string>() == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Resources::SetLayerResolver(LayerResolver resolver) {
    g_layerResolver = resolver;
}

// Without a resolver every name gives -1, which ApplyNodeProperties refuses, so files that name
// layers can load only after SetLayerResolver. Numeric layers do not come through here.
int Resources::ResolveLayer(std::string_view name, std::string* note) {
    return g_layerResolver != nullptr ? g_layerResolver(name, note) : -1;
}

} // namespace engine

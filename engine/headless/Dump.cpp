/*
 * Turns live scene objects into JSON trees, reading them from the current World. A target text is
 * first resolved to one object, by tag, by name or by a slash-separated path from a scene root.
 * That object is then written out with its components and, recursively, its children, and ids met
 * in component fields go through the path builder.
 */
#include "engine/headless/Dump.h"

#include "engine/object/World.h"
#include "engine/resources/JsonFields.h"

namespace engine {

using nlohmann::json;

// Climbs from the object to its root, putting each parent's name in front: Sword, then Hand/Sword,
// then Player/Hand/Sword. An id that yields no transform gives an empty string.
std::string NodePath(ObjectId id) {
    std::string path;
    for (Transform t(id); t; t = t.parent()) {
        path = path.empty() ? t.name() : t.name() + "/" + path;
    }
    return path;
}

GameObject FindTarget(std::string_view target) {
    World& w = World::Current();
    if (target.empty() || target == "/") {
        return {};
    }
    // Tested before the search for a slash, so a tag may itself contain one.
    if (target.starts_with("tag:")) {
        return w.FindWithTag(target.substr(4));
    }
    if (target.find('/') == std::string_view::npos) {
        return w.Find(target, true);
    }
    const size_t slash = target.find('/');
    const std::string_view first = target.substr(0, slash);
    for (const SceneInfo& s : w.scenes()) {
        for (ObjectId r : s.roots) {
            GameObject root(r);
            // Roots may share a name: when the rest of the path fails under one, the search goes
            // on to the next.
            if (root.name() != first) {
                continue;
            }
            Transform t = root.transform();
            std::string_view rest = target.substr(slash + 1);
            while (t && !rest.empty()) {
                const size_t next = rest.find('/');
                t = t.Find(rest.substr(0, next));
                rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
            }
            if (t) {
                return t.gameObject();
            }
        }
    }
    return {};
}

json DumpNode(GameObject go) {
    json node;
    node["name"] = go.name();
    node["active"] = go.activeSelf();
    const Vec3 p = go.transform().position();
    node["pos"] = json::array({p.x, p.y, p.z});
    const Quat q = go.transform().rotation();
    node["rot"] = json::array({q.x, q.y, q.z, q.w}); // world rotation (x, y, z, w)
    json comps = json::array();
    for (Component* c : go.AllComponents()) {
        JsonWriteVisitor writer([](ObjectId id) { return NodePath(id); });
        c->Fields(writer);
        comps.push_back(
            {{"type", std::string(c->TypeName())}, {"enabled", c->enabled()}, {"fields", writer.root}});
    }
    node["components"] = std::move(comps);
    json kids = json::array();
    const Transform t = go.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        kids.push_back(DumpNode(t.GetChild(i).gameObject()));
    }
    node["children"] = std::move(kids);
    return node;
}

json DumpTarget(std::string_view target) {
    // Must come before FindTarget, which gives an empty object for "/" and would turn the whole
    // dump into null.
    if (target == "/") {
        json root;
        root["name"] = "/";
        json kids = json::array();
        for (const SceneInfo& s : World::Current().scenes()) {
            for (ObjectId r : s.roots) {
                kids.push_back(DumpNode(GameObject(r)));
            }
        }
        root["children"] = std::move(kids);
        return root;
    }
    GameObject go = FindTarget(target);
    if (!go) {
        return nullptr;
    }
    return DumpNode(go);
}

} // namespace engine

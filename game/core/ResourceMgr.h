#pragma once
// Loads stored resources by path ("Prefabs/Ball/RedBall", "Config/LevelsConfig", "Emoticon/1"),
// with a cache that, once a path was loaded with `cache` true, answers for it from then on (also
// when it was missing). Kinds: engine::GameObject (a template), std::string (a text) and
// engine::Texture (a PNG texture).
#include "game/core/SingleBase.h"

#include "engine/object/GameObject.h"
#include "engine/render/Texture.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>

namespace Mgr {

/// What Load<T> returns for each kind: a handle that tests false, or an optional text.
template <class T>
struct ResourceKind;
template <>
struct ResourceKind<engine::GameObject> {
    using Result = engine::GameObject;
};
template <>
struct ResourceKind<std::string> {
    using Result = std::optional<std::string>;
};
template <>
struct ResourceKind<engine::Texture> {
    using Result = std::shared_ptr<const engine::Texture>;
};

class ResourceMgr : public SingleBase<ResourceMgr> {
public:
    /// The resource of kind T at `path`, or nothing. A cached path answers from the cache (nothing
    /// when the cached entry is of another kind or missing); otherwise the resource is loaded,
    /// a missing one is reported (warning), and with `cache` the result is kept, missing or not.
    template <class T>
    typename ResourceKind<T>::Result Load(std::string_view path, bool cache);

    /// Clones the template at `path` as the last child of `parent` keeping the template's local
    /// placement, or (null parent) at the top of the active scene with its own placement.
    /// Nothing (and a warning) when there is no template.
    engine::GameObject CreateSceneObject(std::string_view path, engine::Transform parent, bool cache);

    /// The text of "Config/" + filename, or nothing. Silent; not cached.
    std::optional<std::string> ReadConfigFile(std::string_view filename);

    /// Paths in the cache (tests and the inspector).
    size_t CacheSize() const { return hashtable.size(); }

private:
    using Entry =
        std::variant<std::monostate, engine::GameObject, std::string, std::shared_ptr<const engine::Texture>>;
    static Entry LoadTemplate(std::string_view path);
    static Entry LoadText(std::string_view path);
    static Entry LoadTexture(std::string_view path);
    static void ReportMissing(std::string_view path);
    static void ReportCached(std::string_view path);

    /// The load cache: entries are only ever added.
    std::unordered_map<std::string, Entry> hashtable;
};

template <class T>
typename ResourceKind<T>::Result ResourceMgr::Load(std::string_view path, bool cache) {
    using Stored =
        std::conditional_t<std::is_same_v<T, engine::Texture>, std::shared_ptr<const engine::Texture>, T>;
    using Result = typename ResourceKind<T>::Result;
    const std::string key(path);
    if (auto it = hashtable.find(key); it != hashtable.end()) {
        if (const Stored* v = std::get_if<Stored>(&it->second)) {
            return Result(*v);
        }
        return Result();
    }
    Entry loaded;
    if constexpr (std::is_same_v<T, engine::GameObject>) {
        loaded = LoadTemplate(path);
    } else if constexpr (std::is_same_v<T, std::string>) {
        loaded = LoadText(path);
    } else {
        loaded = LoadTexture(path);
    }
    if (std::holds_alternative<std::monostate>(loaded)) {
        ReportMissing(path);
    }
    Result result;
    if (const Stored* v = std::get_if<Stored>(&loaded)) {
        result = Result(*v);
    }
    if (cache) {
        hashtable.emplace(key, std::move(loaded));
        ReportCached(path);
    }
    return result;
}

} // namespace Mgr

#include "game/core/ResourceMgr.h"

#include "engine/render/RenderResources.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"

namespace Mgr {

ResourceMgr::Entry ResourceMgr::LoadTemplate(std::string_view path) {
    if (engine::GameObject t = engine::Resources::LoadTemplate(path)) {
        return t;
    }
    return {};
}

ResourceMgr::Entry ResourceMgr::LoadText(std::string_view path) {
    if (std::optional<std::string> text = engine::Resources::ReadText(path)) {
        return std::move(*text);
    }
    return {};
}

ResourceMgr::Entry ResourceMgr::LoadTexture(std::string_view path) {
    // A broken PNG is reported by the decoder, and then counts as missing. The texture is named by
    // its resource path, as dumps show it, whatever folder the assets are in.
    if (engine::TextureRef t = engine::LoadTextureResource(path)) {
        return t;
    }
    return {};
}

void ResourceMgr::ReportMissing(std::string_view path) {
    engine::Log::Warning("Resources中找不到资源：{}", path);
}

void ResourceMgr::ReportCached(std::string_view path) {
    engine::Log::Info("Asset对象被缓存,Resource'path={}", path);
}

engine::GameObject ResourceMgr::CreateSceneObject(std::string_view path, engine::Transform parent,
                                                  bool cache) {
    const engine::GameObject original = Load<engine::GameObject>(path, cache);
    engine::GameObject clone;
    // A parent handle that was given but is gone: cloning at the top instead would misplace it.
    const bool parentGone = !parent.id().IsNull() && !parent;
    if (original && !parentGone) {
        clone = parent ? engine::Instantiate(original, &parent, false) : engine::Instantiate(original);
    }
    if (!clone) {
        engine::Log::Warning("从Resource创建对象失败：{}", path);
    }
    return clone;
}

std::optional<std::string> ResourceMgr::ReadConfigFile(std::string_view filename) {
    return engine::Resources::ReadText("Config/" + std::string(filename));
}

} // namespace Mgr

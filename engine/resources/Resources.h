#pragma once
// Stored resources live under the asset root and are addressed by paths of names separated by
// "/" without extension ("Prefabs/Ball/RedBall", "Config/LevelsConfig", "Emoticon/1"). The kind picks
// the file: a template is "<path>.prefab.json", a text "<path>.json" or "<path>.txt", a texture
// "<path>.png", a scene "Scenes/<name>.scene.json" listed in "Scenes/BuildList.json".
//
// Every path is checked before any file is opened: no "..", no "." segment, no absolute path, no
// backslash, no empty segment, nothing but printable characters. A bad path is a missing resource.
#include "engine/object/GameObject.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Resources {
public:
    static void SetRoot(const std::filesystem::path& root);
    static const std::filesystem::path& Root();

    /// Empty when the path is acceptable, else what is wrong with it.
    static std::string CheckPath(std::string_view path);
    /// The file for `path` + `extension` under the root when the path is valid and the file
    /// exists (and is a regular file inside the root).
    static std::optional<std::filesystem::path> FindFile(std::string_view path, std::string_view extension);

    /// Why FindFile(path, extension) finds nothing: "no such file", "links out of the asset
    /// folder", "is a folder, not a file", "is a device, not a file", "is a pipe, not a file", or
    /// what is wrong with the path. Empty when it finds the file.
    static std::string WhyNotFound(std::string_view path, std::string_view extension);

    /// The whole text of "<path>.json" or "<path>.txt", or nothing.
    static std::optional<std::string> ReadText(std::string_view path);
    /// The same; when there is nothing, `problem` says why ("larger than N bytes", "links out of
    /// the asset folder", "is a pipe, not a file", "no such text resource").
    static std::optional<std::string> ReadText(std::string_view path, std::string& problem);
    /// The template stored at `path` (loaded once per World, also when missing), or a null handle.
    /// A malformed file is reported in one log line and loads as missing.
    static GameObject LoadTemplate(std::string_view path);

    /// The build index of the scene with that name in "Scenes/BuildList", or -1.
    static int SceneBuildIndex(std::string_view name);

    /// Maps layer names used in prefab files onto layer numbers (set by the physics layer table).
    /// A name the table accepts only as a former name gets its layer and a line for `note`.
    using LayerResolver = int (*)(std::string_view name, std::string* note);
    static void SetLayerResolver(LayerResolver resolver);
    static int ResolveLayer(std::string_view name, std::string* note = nullptr);

    /// Sees every stored file as it is read (its full path and its bytes), so a recorder can note
    /// which assets a session used. One observer at a time; an empty one removes it.
    using ReadObserver = std::function<void(const std::filesystem::path& file, std::string_view bytes)>;
    static void SetReadObserver(ReadObserver observer);
};

} // namespace engine

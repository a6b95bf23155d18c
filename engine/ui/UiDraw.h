#pragma once
// Turns the current World's UI into the renderer's 2D commands (engine/render/RenderList.h):
// one rect per visible Image, one text item per line of each Text, in draw order. The scene
// gatherer calls it once a frame; it touches no GL, so tests call it headless too.
#include "engine/render/RenderList.h"

#include <string_view>
#include <vector>

namespace engine::ui {

/// Appends the UI of the enabled canvases to `out`. Fully transparent graphics are left out
/// (they still take pointer hits).
void AppendUiCommands(std::vector<UiCommand>& out);

/// The texture at a resource path ("Emoticon/1" -> "<root>/Emoticon/1.png"), loaded once and kept
/// for the run (per asset root); null (reported once) when it is missing or unreadable.
TextureRef LoadUiTexture(std::string_view path);

} // namespace engine::ui

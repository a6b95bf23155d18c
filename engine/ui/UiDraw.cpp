/*
 * Turns laid-out graphics into a flat list of draw commands in which later entries cover earlier
 * ones. AppendUiCommands collects the graphics afresh on each call, drops the transparent ones,
 * and emits a rectangle for an image or one positioned text per line, getting image textures by
 * path from LoadUiTexture. LoadUiTexture keeps a set of the paths it has reported, so calling it
 * every frame does not flood the log.
 */
#include "engine/ui/UiDraw.h"

#include "engine/render/Font.h"
#include "engine/render/RenderResources.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"

#include <map>
#include <set>
#include <string>

namespace engine::ui {

TextureRef LoadUiTexture(std::string_view path) {
    // The renderer's texture cache loads and keeps it (a broken PNG is reported there, once).
    if (TextureRef tex = LoadTextureResource(path)) {
        return tex;
    }
    // A path with no PNG behind it is reported once per asset root (tests point it elsewhere).
    static std::set<std::string, std::less<>> reported;
    // The insert runs only when no file is found, so a PNG that exists but fails to load is not
    // reported a second time here. The key joins root and path, and insert's second value is true
    // just the first time that pair is seen.
    if (!Resources::FindFile(path, ".png") &&
        reported.insert(Resources::Root().string() + "|" + std::string(path)).second) {
        const std::string problem = Resources::CheckPath(path);
        Log::Warning("UI image texture \"{}\": {}", path,
                     problem.empty() ? std::string("no such PNG under the asset root") : problem);
    }
    return nullptr;
}

void AppendUiCommands(std::vector<UiCommand>& out) {
    std::vector<LaidOutGraphic> graphics;
    CollectGraphics(graphics);
    std::shared_ptr<Font> font;
    bool fontTried = false;
    for (const LaidOutGraphic& item : graphics) {
        const Color color = item.graphic->EffectiveColor();
        // Tested before the kind of graphic is known, so a text with transparent colour loses its
        // outline too.
        if (color.w <= 0.0f) {
            continue;
        }
        if (const auto* image = dynamic_cast<const Image*>(item.graphic)) {
            UiRect r;
            r.min = item.rect.min;
            r.size = item.rect.size();
            r.color = color;
            // An image with no texture path, or one that fails to load, still emits its rectangle,
            // with a null texture.
            if (!image->texture.empty()) {
                r.texture = LoadUiTexture(image->texture);
            }
            out.emplace_back(std::move(r));
        } else if (const auto* text = dynamic_cast<const Text*>(item.graphic)) {
            if (text->text.empty()) {
                continue;
            }
            // The flag, not the pointer, records the attempt: with a missing font, testing the
            // pointer would ask for it again at every text.
            if (!fontTried) {
                font = Font::Default(); // reports a missing font itself
                fontTried = true;
            }
            if (!font) {
                continue;
            }
            const bool outlined = text->outlineColor.w > 0.0f && text->outlineWidth > 0.0f;
            // The outline's alpha is multiplied by the text's, so both fade together: 0.8 on a
            // text at 0.5 gives 0.4.
            const Color ring(Vec3(text->outlineColor), text->outlineColor.w * color.w);
            for (TextLine& line : text->Layout(item.rect, *font, item.scale)) {
                UiText t;
                t.position = line.baseline;
                t.pixelSize = line.pixelSize;
                t.color = ring;
                t.text = std::move(line.text);
                t.font = font;
                if (outlined) {
                    // Eight copies around the glyphs, under them.
                    const float w = text->outlineWidth * item.scale;
                    // The diagonal offsets are scaled by 0.7, about 1 / sqrt(2), to keep the ring
                    // round: for w = 2 they are (1.4, 1.4), about 1.98 away.
                    for (const Vec2 d :
                         {Vec2(-w, 0), Vec2(w, 0), Vec2(0, -w), Vec2(0, w), Vec2(-w, -w) * 0.7f,
                          Vec2(w, -w) * 0.7f, Vec2(-w, w) * 0.7f, Vec2(w, w) * 0.7f}) {
                        UiText copy = t;
                        copy.position = line.baseline + d;
                        out.push_back(std::move(copy));
                    }
                }
                // The outline copies were taken while t held the ring colour; the glyphs
                // themselves go in last, on top.
                t.color = color;
                out.emplace_back(std::move(t));
            }
        }
    }
}

} // namespace engine::ui

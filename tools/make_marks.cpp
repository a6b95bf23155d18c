// Draws the colour aid's shapes as pictures for the UI: assets/Marks/Dot.png, Bar.png, Ring.png and
// Cross.png, white on a transparent square the shape's unit disc fills, with a one-pixel soft
// edge. The UI tints them; the shapes are the ones the shaders draw on balls and barrels.
// Usage: make_marks [output folder]   (default: the assets' Marks folder)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/render/ColourMarks.h"
#include "engine/render/Image.h"

namespace {

constexpr int kSize = 128;

engine::Image Draw(engine::MarkShape shape) {
    engine::Image img(kSize, kSize, {255, 255, 255, 0});
    const float half = kSize * 0.5f;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const engine::Vec2 q((x + 0.5f) / half - 1.0f, 1.0f - (y + 0.5f) / half);
            const float cover = std::clamp(0.5f - engine::ColourMarks::Distance(shape, q) * half, 0.0f, 1.0f);
            img.Set(x, y, {255, 255, 255, static_cast<std::uint8_t>(cover * 255.0f + 0.5f)});
        }
    }
    return img;
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : std::string(PRISMGUN_DEFAULT_ASSETS) + "/Marks";
    bool ok = true;
    for (const auto& [shape, name] : {std::pair{engine::MarkShape::Dot, "Dot"},
                                      {engine::MarkShape::Bar, "Bar"},
                                      {engine::MarkShape::Ring, "Ring"},
                                      {engine::MarkShape::Cross, "Cross"}}) {
        ok = engine::SavePngFile(Draw(shape), dir + "/" + name + ".png") && ok;
    }
    std::printf("%s %s/Dot.png, Bar.png, Ring.png and Cross.png\n", ok ? "wrote" : "could not write",
                dir.c_str());
    return ok ? 0 : 1;
}

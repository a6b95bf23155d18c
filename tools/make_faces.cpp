// Draws the faces the enemies' head balls show: assets/Emoticon/0.png (calm, the head ball's face
// until something happens), 1.png (angry) and 2.png (crying). Transparent background, so the ball's own
// colour shows around the features. Usage: make_faces [output folder]   (default: the assets' Emoticon
// folder)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Image.h"

namespace {

constexpr int kSize = 256;

/// Distance from p to the segment ab.
float SegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::length(p - (a + ab * t));
}

/// Paints colour c where the signed distance d(p) < 0, with a one-pixel soft edge; p in [0,1]^2, y up.
void Paint(engine::Image& img, glm::vec4 c, const std::function<float(glm::vec2)>& d) {
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const glm::vec2 p{(x + 0.5f) / kSize, 1.0f - (y + 0.5f) / kSize};
            const float cover = std::clamp(0.5f - d(p) * kSize, 0.0f, 1.0f) * c.w;
            if (cover <= 0)
                continue;
            const glm::u8vec4 old = img.At(x, y);
            const glm::vec4 o = glm::vec4(old) / 255.0f;
            const float a = cover + o.w * (1 - cover);
            const glm::vec3 rgb =
                (glm::vec3(c) * cover + glm::vec3(o) * o.w * (1 - cover)) / std::max(a, 1e-6f);
            img.Set(x, y, glm::u8vec4(glm::round(glm::vec4(rgb, a) * 255.0f)));
        }
    }
}

auto Stroke(glm::vec2 a, glm::vec2 b, float width) {
    return [=](glm::vec2 p) { return SegmentDistance(p, a, b) - width; };
}
auto Disc(glm::vec2 c, float r) {
    return [=](glm::vec2 p) { return glm::length(p - c) - r; };
}
/// An arc of the circle (c, r) between angles a0..a1 (radians), stroked.
auto Arc(glm::vec2 c, float r, float a0, float a1, float width) {
    return [=](glm::vec2 p) {
        float best = 1e9f;
        for (int i = 0; i <= 48; ++i) {
            const float t0 = a0 + (a1 - a0) * i / 48.0f, t1 = a0 + (a1 - a0) * (i + 1) / 48.0f;
            if (i == 48)
                break;
            best = std::min(best, SegmentDistance(p, c + r * glm::vec2(std::cos(t0), std::sin(t0)),
                                                  c + r * glm::vec2(std::cos(t1), std::sin(t1))));
        }
        return best - width;
    };
}

const glm::vec4 kInk{0.08f, 0.06f, 0.07f, 1.0f};
const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 kTear{0.35f, 0.75f, 1.0f, 1.0f};
constexpr float kPi = 3.14159265f;

engine::Image Calm() {
    engine::Image img(kSize, kSize, {0, 0, 0, 0});
    for (float side : {-1.0f, 1.0f}) {
        const float ex = 0.5f + side * 0.2f;
        Paint(img, kWhite, Disc({ex, 0.58f}, 0.1f));
        Paint(img, kInk, Disc({ex, 0.56f}, 0.05f));
    }
    // A small, flat smile.
    Paint(img, kInk, Arc({0.5f, 0.42f}, 0.16f, kPi * 1.25f, kPi * 1.75f, 0.024f));
    return img;
}

engine::Image Angry() {
    engine::Image img(kSize, kSize, {0, 0, 0, 0});
    for (float side : {-1.0f, 1.0f}) {
        const float ex = 0.5f + side * 0.2f;
        Paint(img, kWhite, Disc({ex, 0.56f}, 0.11f));
        Paint(img, kInk, Disc({ex - side * 0.02f, 0.53f}, 0.055f));
        // Brows slope down towards the nose.
        Paint(img, kInk, Stroke({ex + side * 0.13f, 0.77f}, {ex - side * 0.10f, 0.67f}, 0.028f));
    }
    // A frown.
    Paint(img, kInk, Arc({0.5f, 0.12f}, 0.2f, kPi * 0.22f, kPi * 0.78f, 0.028f));
    return img;
}

engine::Image Crying() {
    engine::Image img(kSize, kSize, {0, 0, 0, 0});
    for (float side : {-1.0f, 1.0f}) {
        const float ex = 0.5f + side * 0.2f;
        // Eyes squeezed shut, brows raised in the middle.
        Paint(img, kInk, Arc({ex, 0.62f}, 0.09f, kPi * 1.1f, kPi * 1.9f, 0.022f));
        Paint(img, kInk, Stroke({ex - side * 0.10f, 0.78f}, {ex + side * 0.11f, 0.72f}, 0.022f));
        // Tears running down.
        Paint(img, kTear, Stroke({ex, 0.50f}, {ex + side * 0.02f, 0.24f}, 0.035f));
        Paint(img, kTear, Disc({ex + side * 0.02f, 0.22f}, 0.05f));
    }
    // An open, wailing mouth.
    Paint(img, kInk, [](glm::vec2 p) {
        const glm::vec2 q = (p - glm::vec2(0.5f, 0.28f)) / glm::vec2(0.12f, 0.09f);
        return (glm::length(q) - 1.0f) * 0.09f;
    });
    return img;
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : std::string(PRISMGUN_DEFAULT_ASSETS) + "/Emoticon";
    const bool ok = engine::SavePngFile(Calm(), dir + "/0.png") &&
                    engine::SavePngFile(Angry(), dir + "/1.png") &&
                    engine::SavePngFile(Crying(), dir + "/2.png");
    std::printf("%s %s/0.png (calm), 1.png (angry) and 2.png (crying)\n", ok ? "wrote" : "could not write",
                dir.c_str());
    return ok ? 0 : 1;
}

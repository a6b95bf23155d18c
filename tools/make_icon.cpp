// Draws the game's icon: the gun's drum seen from the muzzle end, four shaded barrels-balls in the
// four colours (red on top, the one that fires) inside a dark ring, on a rounded night-sky tile.
// Usage: make_icon OUTPUT.png [SIZE]   (SIZE in pixels, 16 to 1024, default 256)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Image.h"

namespace {

constexpr float kPi = 3.14159265358979f;

/// Coverage of a shape at a pixel from its signed distance (in pixels): a one-pixel soft edge.
float Cover(float distancePixels) {
    return std::clamp(0.5f - distancePixels, 0.0f, 1.0f);
}

/// Distance to a rounded square of half side `half` and corner radius `r`, centred at the origin.
float RoundedSquare(glm::vec2 p, float half, float r) {
    const glm::vec2 q = glm::abs(p) - glm::vec2(half - r);
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

glm::vec4 Over(glm::vec4 dst, glm::vec3 rgb, float a) {
    const float outA = a + dst.w * (1.0f - a);
    if (outA <= 0.0f)
        return glm::vec4(0.0f);
    const glm::vec3 c = (rgb * a + glm::vec3(dst) * dst.w * (1.0f - a)) / outA;
    return glm::vec4(c, outA);
}

/// A lit ball: the colour under a light from the upper left, a highlight and a darker rim.
glm::vec3 Ball(glm::vec3 colour, glm::vec2 local) {
    const float z = std::sqrt(std::max(0.0f, 1.0f - glm::dot(local, local)));
    const glm::vec3 n(local.x, local.y, z);
    const glm::vec3 light = glm::normalize(glm::vec3(-0.5f, 0.6f, 0.8f));
    const float diffuse = std::max(0.0f, glm::dot(n, light));
    const glm::vec3 half = glm::normalize(light + glm::vec3(0.0f, 0.0f, 1.0f));
    const float spec = std::pow(std::max(0.0f, glm::dot(n, half)), 40.0f);
    return glm::min(colour * (0.28f + 0.8f * diffuse) + glm::vec3(0.9f * spec), glm::vec3(1.0f));
}

engine::Image DrawIcon(int size) {
    engine::Image img(size, size);
    const float s = static_cast<float>(size);
    // The barrels' colours, the firing one (red) on top, then clockwise: blue, green, pink.
    const std::array<glm::vec3, 4> colours = {glm::vec3(0.92f, 0.18f, 0.20f), glm::vec3(0.20f, 0.42f, 0.95f),
                                              glm::vec3(0.22f, 0.78f, 0.30f), glm::vec3(0.96f, 0.45f, 0.76f)};
    const float drum = 0.34f * s;    // the drum's radius
    const float orbit = 0.17f * s;   // where the barrels sit
    const float barrel = 0.115f * s; // a barrel's radius
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // p in pixels from the centre, y up.
            const glm::vec2 p(x + 0.5f - 0.5f * s, 0.5f * s - (y + 0.5f));
            glm::vec4 c(0.0f);
            // The tile: a night sky, lighter at the top.
            const float tile = Cover(RoundedSquare(p, 0.47f * s, 0.12f * s));
            const float up = std::clamp(p.y / s + 0.5f, 0.0f, 1.0f);
            c = Over(c, glm::mix(glm::vec3(0.05f, 0.06f, 0.14f), glm::vec3(0.16f, 0.22f, 0.42f), up), tile);
            // The drum: a dark steel disc with a lighter ring.
            const float r = glm::length(p);
            c = Over(c, glm::vec3(0.55f, 0.58f, 0.64f), Cover(r - drum));
            c = Over(c, glm::vec3(0.13f, 0.14f, 0.17f), Cover(r - (drum - 0.03f * s)));
            for (int i = 0; i < 4; ++i) {
                const float angle = 0.5f * kPi - 0.5f * kPi * static_cast<float>(i);
                const glm::vec2 centre = orbit * glm::vec2(std::cos(angle), std::sin(angle));
                const glm::vec2 local = (p - centre) / barrel;
                const float edge = (glm::length(local) - 1.0f) * barrel;
                if (edge < 1.0f)
                    c = Over(c, Ball(colours[i], glm::clamp(local, -1.0f, 1.0f)), Cover(edge));
            }
            // The fired one, marked by a thin white ring around it.
            const glm::vec2 top(0.0f, orbit);
            const float ring = std::abs(glm::length(p - top) - (barrel + 0.035f * s)) - 0.012f * s;
            c = Over(c, glm::vec3(1.0f), 0.9f * Cover(ring));
            c.w *= tile; // nothing outside the tile
            img.Set(x, y, glm::u8vec4(glm::round(glm::clamp(c, 0.0f, 1.0f) * 255.0f)));
        }
    }
    return img;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.png [SIZE]\n");
        return 2;
    }
    int size = 256;
    if (argc == 3) {
        char* end = nullptr;
        const long v = std::strtol(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || v < 16 || v > 1024) {
            std::fprintf(stderr, "make_icon: SIZE must be a whole number from 16 to 1024, not \"%s\"\n",
                         argv[2]);
            return 2;
        }
        size = static_cast<int>(v);
    }
    const std::string out = argv[1];
    const std::string tmp = out + ".tmp";
    if (!engine::SavePngFile(DrawIcon(size), tmp))
        return 1;
    std::error_code ec;
    std::filesystem::rename(tmp, out, ec);
    if (ec) {
        std::fprintf(stderr, "make_icon: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
        std::filesystem::remove(tmp, ec);
        return 1;
    }
    return 0;
}

// The colour aid as drawn by the real renderer under Xvfb, on level 5 (all four colours):
//  - four large balls in front of the gun carry their shapes (Red a dot, Blue a bar, Green a
//    ring, Pink a cross), and in the high-contrast palette every pair of the four, lit as in play,
//    stays at least 20 apart in CIEDE2000 for normal vision and for protanopia, deuteranopia and
//    tritanopia as the Machado, Oliveira and Fernandes (2009) model simulates them;
//  - in a grey-scale picture of the level the enemies' balls tell their colour by grey alone,
//    which they do not without the aid;
//  - each barrel of the gun carries its colour's shape in a row of stamps, on every side the
//    turning drum brings round, and each colour button draws its shape beside its digit.
// Skipped without a display.
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Settings.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/ColourAidLook.h"
#include "game/core/GameMgr.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyBallBody.h"
#include "game/enemies/EnemyMgr.h"
#include "game/enemies/GenerateCircleHelper.h"
#include "game/player/BallScript.h"
#include "game/player/Player.h"
#include "game/ui/Panels.h"
#include "game/ui/UIMgr.h"
#include "tests/support/GameSession.h"
#include "tests/support/TestWindow.h"

#include "engine/render/MeshRenderer.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>

using namespace engine;
using testing_support::AssetCopy;
using testing_support::GameSession;

namespace {

// --- colour science for the test: sRGB, CIELAB (D65), CIEDE2000, and the 2009 simulation ---

double Linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

using Lab = std::array<double, 3>;

Lab LabOfLinear(glm::dvec3 rgb) {
    rgb = glm::clamp(rgb, glm::dvec3(0.0), glm::dvec3(1.0));
    const double x = (0.4124 * rgb.x + 0.3576 * rgb.y + 0.1805 * rgb.z) / 0.95047;
    const double y = 0.2126 * rgb.x + 0.7152 * rgb.y + 0.0722 * rgb.z;
    const double z = (0.0193 * rgb.x + 0.1192 * rgb.y + 0.9505 * rgb.z) / 1.08883;
    auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double Deg(double r) {
    return r * 180.0 / M_PI;
}
double Rad(double d) {
    return d * M_PI / 180.0;
}

// Sharma, Wu and Dalal's formulation of CIEDE2000.
double DeltaE2000(const Lab& p, const Lab& q) {
    const double c1 = std::hypot(p[1], p[2]), c2 = std::hypot(q[1], q[2]);
    const double cb7 = std::pow((c1 + c2) / 2.0, 7.0);
    const double g = 0.5 * (1.0 - std::sqrt(cb7 / (cb7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * p[1], a2 = (1.0 + g) * q[1];
    const double c1p = std::hypot(a1, p[2]), c2p = std::hypot(a2, q[2]);
    auto hue = [](double b, double a) {
        if (a == 0.0 && b == 0.0)
            return 0.0;
        const double h = Deg(std::atan2(b, a));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1 = hue(p[2], a1), h2 = hue(q[2], a2);
    const double dl = q[0] - p[0], dc = c2p - c1p;
    double dh = 0.0;
    if (c1p * c2p != 0.0) {
        dh = h2 - h1;
        if (dh > 180.0)
            dh -= 360.0;
        else if (dh < -180.0)
            dh += 360.0;
    }
    const double dH = 2.0 * std::sqrt(c1p * c2p) * std::sin(Rad(dh / 2.0));
    const double lb = (p[0] + q[0]) / 2.0, cb = (c1p + c2p) / 2.0;
    double hb = h1 + h2;
    if (c1p * c2p != 0.0) {
        hb = std::abs(h1 - h2) <= 180.0
                 ? (h1 + h2) / 2.0
                 : (h1 + h2 < 360.0 ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0);
    }
    const double t = 1.0 - 0.17 * std::cos(Rad(hb - 30.0)) + 0.24 * std::cos(Rad(2.0 * hb)) +
                     0.32 * std::cos(Rad(3.0 * hb + 6.0)) - 0.20 * std::cos(Rad(4.0 * hb - 63.0));
    const double dtheta = 30.0 * std::exp(-std::pow((hb - 275.0) / 25.0, 2.0));
    const double cb7p = std::pow(cb, 7.0);
    const double rc = 2.0 * std::sqrt(cb7p / (cb7p + std::pow(25.0, 7.0)));
    const double sl = 1.0 + 0.015 * (lb - 50.0) * (lb - 50.0) / std::sqrt(20.0 + (lb - 50.0) * (lb - 50.0));
    const double sc = 1.0 + 0.045 * cb, sh = 1.0 + 0.015 * cb * t;
    const double rt = -std::sin(Rad(2.0 * dtheta)) * rc;
    return std::sqrt(std::pow(dl / sl, 2) + std::pow(dc / sc, 2) + std::pow(dH / sh, 2) +
                     rt * (dc / sc) * (dH / sh));
}

// Machado, Oliveira and Fernandes (2009), severity 1.0, on linear RGB.
struct Vision {
    const char* name;
    glm::dmat3 m; // column-major: built from rows below
};
glm::dmat3 Rows(std::array<double, 9> r) {
    return glm::transpose(glm::dmat3(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]));
}
const Vision kVisions[] = {
    {"normal", glm::dmat3(1.0)},
    {"protanopia",
     Rows({0.152286, 1.052583, -0.204868, 0.114503, 0.786281, 0.099216, -0.003882, -0.048116, 1.051998})},
    {"deuteranopia",
     Rows({0.367322, 0.860646, -0.227968, 0.280085, 0.672501, 0.047413, -0.011820, 0.042940, 0.968881})},
    {"tritanopia",
     Rows({1.255528, -0.076749, -0.178779, -0.078411, 0.930809, 0.147602, 0.004733, 0.691367, 0.303900})},
};

Lab Seen(glm::u8vec4 pixel, const Vision& v) {
    const glm::dvec3 lin(Linear(pixel.x / 255.0), Linear(pixel.y / 255.0), Linear(pixel.z / 255.0));
    return LabOfLinear(v.m * lin);
}

// The usual grey-scale conversion of a picture (Rec. 601 luma on the stored values).
double Grey(glm::u8vec4 p) {
    return 0.299 * p.x + 0.587 * p.y + 0.114 * p.z;
}

TEST(ColourScienceTest, TheFormulasGiveTheirPublishedValues) {
    // Sharma, Wu and Dalal (2005), table 1: pairs 1, 7 and 17.
    EXPECT_NEAR(DeltaE2000({50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}), 2.0425, 1e-4);
    EXPECT_NEAR(DeltaE2000({50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}), 2.3669, 1e-4);
    EXPECT_NEAR(DeltaE2000({50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}), 27.1492, 1e-4);
    // White is white in CIELAB; the simulations keep white (their rows sum to one).
    const Lab white = LabOfLinear({1.0, 1.0, 1.0});
    EXPECT_NEAR(white[0], 100.0, 0.01);
    for (const Vision& v : kVisions)
        EXPECT_NEAR(Seen({255, 255, 255, 255}, v)[0], 100.0, 0.3) << v.name;
    // Protanopia and deuteranopia lose red against green: the game's own red and green drop
    // close together, which is why the palette exists.
    const glm::u8vec4 red(230, 31, 36, 255), green(38, 199, 64, 255);
    EXPECT_GT(DeltaE2000(Seen(red, kVisions[0]), Seen(green, kVisions[0])), 60.0);
    EXPECT_LT(DeltaE2000(Seen(red, kVisions[2]), Seen(green, kVisions[2])), 25.0);
}

class ColourAidPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(assets.StartAt(4));
        testing_support::TestWindow opened = testing_support::OpenTestWindow();
        if (!opened)
            GTEST_SKIP() << "no display or no OpenGL 3.3";
        window = std::move(opened.window);
        renderer = std::move(opened.renderer);
        window->PumpEvents({});
        size = window->DrawableSize();
        game = std::make_unique<GameSession>(assets.root());
        ASSERT_TRUE(game->booted());
        Input::SetScreenSize(Vec2(size));
        game->Frames(1);
    }
    void TearDown() override {
        RenderSystem::AttachRenderer(nullptr);
        Settings::Change(Settings{});
        game.reset();
    }
    void Aid(ColourAid aid) {
        Settings s;
        s.colourAid = aid;
        Settings::Change(s);
        game->Frames(1); // the game takes the new look in its next frame
    }
    Image Picture() {
        RenderSystem::AttachRenderer(renderer.get());
        game->Frames(1);
        RenderSystem::AttachRenderer(nullptr);
        Image img = renderer->ReadBackBuffer();
        window->SwapBuffers();
        return img;
    }

public:
    Camera& Cam() {
        Camera* cam = Camera::main();
        EXPECT_NE(cam, nullptr);
        return *cam;
    }
    // A ball's centre and radius on the screen, in pixels.
    std::pair<Vec2, float> OnScreen(Vec3 centre, float radius) {
        const Vec3 c = Cam().WorldToScreenPoint(centre);
        const Vec3 e = Cam().WorldToScreenPoint(centre + Cam().transform().up() * radius);
        return {Vec2(c.x, c.y), c.z > 0.0f ? glm::length(Vec2(e) - Vec2(c)) : 0.0f};
    }

protected:
    AssetCopy assets;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<GameSession> game;
    glm::ivec2 size{0};
};

TEST_F(ColourAidPictureTest, BallsCarryTheirShapesAndThePaletteStaysApartForEveryKindOfVision) {
    Aid(ColourAid::ShapesHighContrast);
    game->Tap(game->ScreenCentre()); // the start screen's band out of the way
    // Four of the game's balls, large, side by side in front of the gun and lit by the level's light.
    const Transform camT = Cam().transform();
    const Vec3 ahead = camT.position() + camT.forward() * 4.0f + camT.up() * 0.9f;
    struct Placed {
        ColorEeum color;
        Vec3 centre;
        float radius;
    };
    std::vector<Placed> placed;
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<ColorEeum>(i);
        GameObject tmpl = Resources::LoadTemplate(Helper::GenerateCircleHelper::BallTemplatePath(c));
        ASSERT_TRUE(tmpl);
        GameObject ball = Instantiate(tmpl);
        const float scale = 14.0f;
        ball.transform().SetLocalScale(Vec3(scale));
        const Vec3 centre = ahead + camT.right() * (static_cast<float>(i) - 1.5f) * 0.8f;
        ball.transform().SetPosition(centre);
        // The drawn radius: half the template's mesh size, times the scale.
        auto* mr = ball.GetComponent<MeshRenderer>();
        ASSERT_NE(mr, nullptr);
        placed.push_back({c, centre, 0.5f * mr->meshScale * scale});
    }
    const Image img = Picture();

    // Where a shape is and is not, in the ball's own disc as seen (x right, y up, 1 at the rim).
    struct Probe {
        Vec2 q;
        bool marked;
    };
    const std::map<ColorEeum, std::vector<Probe>> shapes = {
        {ColorEeum::Red,
         {{{0.0f, 0.0f}, true}, {{0.3f, 0.0f}, true}, {{0.0f, 0.75f}, false}, {{0.75f, 0.0f}, false}}},
        {ColorEeum::Blue,
         {{{0.0f, 0.0f}, true}, {{0.7f, 0.0f}, true}, {{0.0f, 0.6f}, false}, {{0.0f, -0.6f}, false}}},
        {ColorEeum::Green,
         {{{0.0f, 0.0f}, false}, {{0.53f, 0.0f}, true}, {{0.0f, -0.53f}, true}, {{0.0f, 0.85f}, false}}},
        {ColorEeum::Pink,
         {{{0.0f, 0.0f}, true}, {{0.0f, 0.55f}, true}, {{0.55f, 0.0f}, true}, {{0.45f, 0.45f}, false}}},
    };
    std::array<glm::u8vec4, 4> plain{};  // each ball's own colour, above its mark
    std::array<glm::u8vec4, 4> shaded{}; // and below it, further from the light
    for (const Placed& p : placed) {
        SCOPED_TRACE(std::string(ColorName(p.color)));
        const auto [at, r] = OnScreen(p.centre, p.radius);
        ASSERT_GT(r, 20.0f) << "large enough to look at";
        auto pixel = [&, at = at, r = r](Vec2 q) {
            return img.AtScreen(static_cast<int>(std::lround(at.x + q.x * r)),
                                static_cast<int>(std::lround(at.y + q.y * r)));
        };
        // Off every mark: towards the light (upper left), and lower down where the light grazes.
        plain[static_cast<size_t>(p.color)] = pixel({-0.62f, 0.62f});
        shaded[static_cast<size_t>(p.color)] = pixel({-0.75f, -0.35f});
        const glm::vec3 own = glm::vec3(plain[static_cast<size_t>(p.color)]) / 255.0f;
        const float ownValue = std::max({own.x, own.y, own.z});
        for (const Probe& probe : shapes.at(p.color)) {
            // A mark is near black or near white; the ball itself is a lit, saturated colour.
            const glm::vec3 c = glm::vec3(pixel(probe.q)) / 255.0f;
            const float value = std::max({c.x, c.y, c.z});
            const float saturation = value > 0.0f ? (value - std::min({c.x, c.y, c.z})) / value : 0.0f;
            const bool mark = value < 0.3f * ownValue || saturation < 0.22f;
            EXPECT_EQ(mark, probe.marked) << "at " << probe.q.x << "," << probe.q.y << ": value " << value
                                          << ", saturation " << saturation;
        }
    }
    double smallest = 1e9;
    for (const Vision& v : kVisions) {
        for (const auto* set : {&plain, &shaded}) {
            for (int i = 0; i < 4; ++i) {
                for (int j = i + 1; j < 4; ++j) {
                    const double de = DeltaE2000(Seen((*set)[static_cast<size_t>(i)], v),
                                                 Seen((*set)[static_cast<size_t>(j)], v));
                    smallest = std::min(smallest, de);
                    EXPECT_GE(de, 20.0) << v.name << ": " << ColorName(static_cast<ColorEeum>(i))
                                        << " against " << ColorName(static_cast<ColorEeum>(j))
                                        << (set == &plain ? " (lit side)" : " (shaded side)");
                }
            }
        }
    }
    RecordProperty("smallest_delta_e2000", std::to_string(smallest));
}

// The mean grey, per colour, of the middles of the level's balls on the screen (the usual
// grey-scale conversion); and the smallest difference between two colours' means.
double SmallestGreyGap(ColourAidPictureTest& t, const Image& img, std::array<double, 4>& mean) {
    std::array<double, 4> sum{};
    std::array<int, 4> n{};
    const Vec2 screen = Vec2(img.width, img.height);
    for (const auto& ref : Mgr::EnemyMgr::Instance().enemies) {
        Vantrok::GameLogic::Enemey* e = ref.Get();
        for (const auto& bodyRef : e != nullptr ? e->generateBallBodies : decltype(e->generateBallBodies){}) {
            Vantrok::GameLogic::EnemyBallBody* body = bodyRef.Get();
            if (body == nullptr)
                continue;
            for (GameObject ball : body->listBallSript) {
                auto* script = ball ? ball.GetComponent<Vantrok::GameLogic::BallScript>() : nullptr;
                if (script == nullptr)
                    continue;
                const auto [at, r] = t.OnScreen(ball.transform().position(), 0.01f);
                if (at.x < 0.0f || at.y < 0.0f || at.x >= screen.x || at.y >= screen.y)
                    continue;
                const auto c = static_cast<size_t>(script->colorEeum);
                sum[c] += Grey(img.AtScreen(static_cast<int>(at.x), static_cast<int>(at.y)));
                ++n[c];
            }
        }
    }
    double gap = 1e9;
    for (size_t c = 0; c < 4; ++c) {
        EXPECT_GT(n[c], 100) << "level 5 shows balls of " << ColorName(static_cast<ColorEeum>(c));
        mean[c] = n[c] > 0 ? sum[c] / n[c] : 0.0;
    }
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j)
            gap = std::min(gap, std::abs(mean[i] - mean[j]));
    return gap;
}

TEST_F(ColourAidPictureTest, InGreyScaleLevelFiveTellsItsFourColoursApartOnlyWithTheAid) {
    game->Tap(game->ScreenCentre()); // the level in play: its enemies registered, the band gone
    std::array<double, 4> plain{}, aided{};
    Aid(ColourAid::Off);
    const double without = SmallestGreyGap(*this, Picture(), plain);
    Aid(ColourAid::ShapesHighContrast);
    const double with = SmallestGreyGap(*this, Picture(), aided);
    auto said = [](const std::array<double, 4>& m) {
        return testing::Message() << "red " << m[0] << ", blue " << m[1] << ", green " << m[2] << ", pink "
                                  << m[3];
    };
    // Out of 255 grey levels.
    EXPECT_GE(with, 12.0) << said(aided);
    EXPECT_LT(without, 8.0) << "the game's own colours: " << said(plain);
    RecordProperty("smallest_grey_gap_with_aid", std::to_string(with));
    RecordProperty("smallest_grey_gap_without", std::to_string(without));
    RecordProperty("mean_greys_with_aid", (said(aided) << "").GetString());
    RecordProperty("mean_greys_without", (said(plain) << "").GetString());
}

// Where each shape is and is not in its unit disc (x right on a button and along a barrel, y up
// on a button and across a barrel).
struct ShapeProbe {
    Vec2 q;
    bool marked;
};
const std::map<ColorEeum, std::vector<ShapeProbe>> kShapeProbes = {
    {ColorEeum::Red,
     {{{0.0f, 0.0f}, true}, {{0.25f, 0.0f}, true}, {{0.0f, 0.75f}, false}, {{0.75f, 0.0f}, false}}},
    {ColorEeum::Blue,
     {{{0.0f, 0.0f}, true}, {{0.6f, 0.0f}, true}, {{0.0f, 0.6f}, false}, {{0.0f, -0.6f}, false}}},
    {ColorEeum::Green,
     {{{0.0f, 0.0f}, false}, {{0.53f, 0.0f}, true}, {{0.0f, -0.53f}, true}, {{0.0f, 0.88f}, false}}},
    {ColorEeum::Pink,
     {{{0.0f, 0.0f}, true}, {{0.0f, 0.55f}, true}, {{-0.55f, 0.0f}, true}, {{0.45f, 0.45f}, false}}},
};

// A mark is far darker than the colour it is drawn on, or far paler (light marks are nearly
// white), whatever the light on that part.
bool LooksMarked(glm::u8vec4 pixel, glm::u8vec4 own) {
    auto valueAndSaturation = [](glm::u8vec4 p) {
        const glm::vec3 c = glm::vec3(p) / 255.0f;
        const float value = std::max({c.x, c.y, c.z});
        return glm::vec2(value, value > 0.0f ? (value - std::min({c.x, c.y, c.z})) / value : 0.0f);
    };
    const glm::vec2 p = valueAndSaturation(pixel), o = valueAndSaturation(own);
    return p.x < 0.3f * o.x || p.y < 0.5f * o.y;
}

// Whether a pixel shows a surface of this colour (lit or shaded), and not the metal around it.
bool OfColour(glm::u8vec4 pixel, const Color& colour) {
    const glm::vec3 c = glm::vec3(pixel) / 255.0f;
    const float lc = glm::length(c), lw = glm::length(Vec3(colour));
    return lc > 0.12f && glm::dot(c, Vec3(colour)) / (lc * lw) > 0.96f;
}

TEST_F(ColourAidPictureTest, TheBarrelsShowTheirColoursShapesAsTheDrumTurns) {
    game->Tap(game->ScreenCentre()); // the level in play: the gun up
    Vantrok::GameLogic::Player* player = game->Player();
    ASSERT_NE(player, nullptr);
    std::map<ColorEeum, int> stampsSeen;
    // The drum at each colour in turn: the barrels come round to every side of it.
    for (int turn = 0; turn < 4; ++turn) {
        player->SetWeaponColor(static_cast<ColorEeum>(turn));
        game->Frames(90);
        Aid(ColourAid::Off);
        const Image plain = Picture();
        Aid(ColourAid::Shapes);
        const Image aided = Picture();
        const Vec3 eye = Cam().transform().position();
        for (int i = 0; i < 4; ++i) {
            const auto c = static_cast<ColorEeum>(i);
            SCOPED_TRACE(std::string(ColorName(c)) + " barrel, the drum at " +
                         std::string(ColorName(static_cast<ColorEeum>(turn))));
            GameObject barrel = GameObject::Find("Barrel" + std::string(ColorName(c)));
            ASSERT_TRUE(barrel);
            auto* mr = barrel.GetComponent<MeshRenderer>();
            ASSERT_NE(mr, nullptr);
            const Color colour = Mgr::GameMgr::Instance().Get()->ColorOf(c);
            // The barrel as the renderer draws it: a cylinder one unit across and long along z.
            const Mat4 model = mr->MeshToWorldMatrix();
            const Vec3 origin(model[3]), axis = glm::normalize(Vec3(model[2]));
            const float r = 0.25f * (glm::length(Vec3(model[0])) + glm::length(Vec3(model[1])));
            const float halfLength = 0.5f * glm::length(Vec3(model[2]));
            const Vec3 side = glm::normalize(glm::cross(axis, eye - origin));
            auto screen = [&](Vec3 world) {
                const Vec3 p = Cam().WorldToScreenPoint(world);
                return Vec2(p.x, p.y);
            };
            auto at = [](const Image& img, Vec2 p) {
                return img.AtScreen(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
            };
            // A stamp every five radii from the middle, drawn flat on the plane through the axis
            // that faces the eye and as much longer along it as the screen shortens it.
            for (int k = -4; k <= 4; ++k) {
                const Vec3 centre = origin + axis * (static_cast<float>(k) * 5.0f * r);
                if (std::abs(static_cast<float>(k) * 5.0f * r) > halfLength - 2.0f * r)
                    continue;
                const Vec2 m = screen(centre);
                const float across = glm::length(screen(centre + side * r) - m);
                const float along = glm::length(screen(centre + axis * r) - m);
                if (across < 4.0f)
                    continue; // too thin on the screen to read
                const float longer = 1.0f / std::clamp(along / across, 0.34f, 1.0f);
                std::vector<std::pair<Vec2, bool>> points;
                for (const ShapeProbe& p : kShapeProbes.at(c))
                    points.push_back(
                        {screen(centre + axis * (p.q.x * longer * r) + side * (p.q.y * r)), p.marked});
                // Only a stamp seen whole: every probe on the barrel's colour without the aid.
                if (!std::all_of(points.begin(), points.end(),
                                 [&](const auto& pt) { return OfColour(at(plain, pt.first), colour); }))
                    continue;
                ++stampsSeen[c];
                for (const auto& [point, marked] : points) {
                    EXPECT_EQ(LooksMarked(at(aided, point), at(plain, point)), marked)
                        << "stamp " << k << " at " << point.x << "," << point.y;
                }
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<ColorEeum>(i);
        EXPECT_GE(stampsSeen[c], 3) << ColorName(c);
        RecordProperty("stamps_checked_" + std::string(ColorName(c)), std::to_string(stampsSeen[c]));
    }
}

TEST_F(ColourAidPictureTest, TheColourButtonsDrawTheShapesBesideTheirDigits) {
    game->Tap(game->ScreenCentre()); // starts the level: the colour panel comes up
    auto* panel = dynamic_cast<Vantrok::GameLogic::UI::PanelChangeWeaponColor*>(
        Mgr::UIMgr::Instance().Panel(PanelType::PanelChangeWeaponColor));
    ASSERT_NE(panel, nullptr);
    for (ColourAid aid : {ColourAid::Shapes, ColourAid::ShapesHighContrast, ColourAid::Off}) {
        Aid(aid);
        game->Frames(1); // laid out
        const Image img = Picture();
        for (int i = 0; i < 4; ++i) {
            const auto c = static_cast<ColorEeum>(i);
            SCOPED_TRACE(std::string(ColorName(c)) + " with the aid " + Settings::ColourAidName(aid));
            ui::Button* b = panel->ButtonFor(c);
            ASSERT_NE(b, nullptr);
            const ui::Rect button = ui::ScreenRect(b->transform());
            // The button's own colour, in its corner; the shape's square is in its right half.
            const glm::u8vec4 own = img.AtScreen(static_cast<int>(button.min.x + 0.08f * button.width()),
                                                 static_cast<int>(button.min.y + 0.08f * button.height()));
            const Vec2 centre = button.min + Vec2(0.72f, 0.5f) * button.size();
            const float half = 0.23f * button.width();
            for (const ShapeProbe& p : kShapeProbes.at(c)) {
                const Vec2 at = centre + p.q * half;
                const bool marked = LooksMarked(
                    img.AtScreen(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y))),
                    own);
                EXPECT_EQ(marked, p.marked && aid != ColourAid::Off) << "at " << p.q.x << "," << p.q.y;
            }
        }
    }
}

TEST_F(ColourAidPictureTest, TheColourButtonsShowThePaletteAndTheShapes) {
    game->Tap(game->ScreenCentre()); // starts the level: the colour panel comes up
    auto* panel = dynamic_cast<Vantrok::GameLogic::UI::PanelChangeWeaponColor*>(
        Mgr::UIMgr::Instance().Panel(PanelType::PanelChangeWeaponColor));
    ASSERT_NE(panel, nullptr);
    for (ColourAid aid : {ColourAid::ShapesHighContrast, ColourAid::Shapes, ColourAid::Off}) {
        Aid(aid);
        for (int i = 0; i < 4; ++i) {
            const auto c = static_cast<ColorEeum>(i);
            SCOPED_TRACE(std::string(ColorName(c)) + " with the aid " + Settings::ColourAidName(aid));
            ui::Button* b = panel->ButtonFor(c);
            ASSERT_NE(b, nullptr);
            const Color want = aid == ColourAid::ShapesHighContrast
                                   ? Helper::ColourAidLook::kHighContrast[static_cast<size_t>(i)]
                                   : Mgr::GameMgr::Instance().Get()->ColorOf(c);
            EXPECT_EQ(Vec3(b->gameObject().GetComponent<ui::Image>()->color), Vec3(want));
            EXPECT_EQ(b->transform().Find("Label").gameObject().GetComponent<ui::Text>()->text,
                      std::to_string(i + 1));
            const Transform shape = b->transform().Find("Shape");
            const bool shown = shape && shape.gameObject().activeInHierarchy();
            EXPECT_EQ(shown, aid != ColourAid::Off);
            if (shown) {
                EXPECT_EQ(shape.gameObject().GetComponent<ui::Image>()->texture,
                          Helper::ColourAidLook::Picture(c));
            }
        }
    }
}

} // namespace

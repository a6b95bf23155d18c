#include "game/ui/Hud.h"

#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyMgr.h"
#include "game/levels/LevelStageMgr.h"
#include "game/levels/LevelsMgr.h"
#include "game/ui/ColorButtons.h"
#include "game/ui/PlayProgress.h"
#include "game/ui/UIMgr.h"

#include "engine/input/Input.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/services/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <optional>

namespace Vantrok::GameLogic::UI {

ENGINE_REGISTER_COMPONENT(Hud);

namespace {

// Measures as fractions of `unit`, the shorter side of the screen.
constexpr float kEdgePad = 0.025f;     ///< the top bar's texts from the screen's edges
constexpr float kTopLine = 0.055f;     ///< the top bar's line height
constexpr float kBannerHeight = 0.11f; ///< the "Stage clear" banner's height
constexpr float kReticleSide = 0.05f;  ///< the reticle's side
// Measures as fractions of the top bar's line.
constexpr float kLevelTextSize = 0.8f;   ///< "Level N"'s font size
constexpr float kEnemiesTextSize = 0.7f; ///< the enemy count's font size
constexpr float kPipsWidth = 3.0f;       ///< the pips' box width
constexpr float kPipSide = 0.42f;        ///< a pip's side
// Pips, as fractions (or multiples) of a pip's side.
constexpr float kLitPipScale = 1.35f; ///< the current stage's pip is larger
constexpr float kPipPitch = 2.2f;     ///< centre to centre
const engine::Color kLitPipColor(1.0f, 0.85f, 0.3f, 1.0f);
const engine::Color kPipColor(1.0f, 1.0f, 1.0f, 0.35f);
constexpr float kTopTextWidth = 0.4f; ///< each of the top bar's texts, a fraction of the screen's width
// The banner, as fractions of its height; its centre as a fraction of the screen's height.
constexpr float kBannerAspect = 6.0f; ///< width for its height (the screen's width at most)
constexpr float kBannerTextSize = 0.6f;
constexpr float kBannerHeightUp = 0.7f;
// The reticle's bars, as fractions of its side; the centre dot as a multiple of a bar's width.
constexpr float kReticleBarLength = 0.34f;
constexpr float kReticleBarWidth = 0.07f;
constexpr float kReticleDotScale = 1.5f;
/// The frame round the current colour's button: its edge, a fraction of the button's width.
constexpr float kFrameEdge = 0.08f;

void Place(engine::Transform node, engine::Vec2 anchor, engine::Vec2 pivot, engine::Vec2 pos,
           engine::Vec2 size) {
    if (auto* r = node ? node.gameObject().GetComponent<engine::ui::RectTransform>() : nullptr) {
        r->anchorMin = r->anchorMax = anchor;
        r->pivot = pivot;
        r->anchoredPosition = pos;
        r->sizeDelta = size;
    }
}

void SetText(engine::Transform node, const std::string& text, float size) {
    if (auto* t = node ? node.gameObject().GetComponent<engine::ui::Text>() : nullptr) {
        t->text = text;
        t->fontSize = std::max(8, static_cast<int>(size));
    }
}

void Show(engine::Transform node, bool on) {
    if (node && node.gameObject().activeSelf() != on) {
        node.gameObject().SetActive(on);
    }
}

} // namespace

void Hud::Start() {
    for (const char* part : {"Frame", "Top", "Banner", "Reticle"}) {
        if (!transform().Find(part)) {
            engine::Log::Warning("{} has no \"{}\"; it is not shown",
                                 engine::About{"HUD", gameObject().name()}, part);
        }
    }
}

void Hud::LateUpdate() {
    Read();
    Layout();
}

void Hud::Read() {
    shown_ = Shown{};
    if (!Mgr::UIMgr::HasInstance() || !Mgr::LevelsMgr::HasInstance()) {
        return;
    }
    Mgr::UIMgr& ui = Mgr::UIMgr::Instance();
    // In play: the colour panel is up and no other panel is.
    shown_.inPlay = ui.IsOpen(PanelType::PanelChangeWeaponColor) && !ui.IsOpen(PanelType::PanelMain) &&
                    !ui.IsOpen(PanelType::PanelWin) && !ui.IsOpen(PanelType::PanelLose);
    if (!shown_.inPlay) {
        return;
    }
    shown_.level = "Level " + std::to_string(Mgr::LevelsMgr::Instance().currentLevelIndex + 1);
    const PlayProgress progress = ReadPlayProgress();
    shown_.stages = progress.stages;
    shown_.stage = progress.stage;
    shown_.enemiesLeft = progress.enemiesLeft;
    shown_.banner = progress.betweenStages;
    shown_.nextStageEnemies = progress.betweenStages ? progress.nextStageEnemies : -1;
    shown_.reticle = engine::Input::GetMouseButton(0) && !engine::ui::EventSystem::IsPointerOverUI();
}

void Hud::FindNodes() {
    const engine::Transform root = transform();
    nodes_.top = root.Find("Top");
    nodes_.level = nodes_.top ? nodes_.top.Find("LevelText") : engine::Transform();
    nodes_.enemies = nodes_.top ? nodes_.top.Find("EnemiesText") : engine::Transform();
    nodes_.pips = nodes_.top ? nodes_.top.Find("Pips") : engine::Transform();
    for (int i = 0; i < kMaxPips; ++i) {
        nodes_.pip[i] = nodes_.pips ? nodes_.pips.Find("Pip" + std::to_string(i + 1)) : engine::Transform();
    }
    nodes_.banner = root.Find("Banner");
    nodes_.bannerLabel = nodes_.banner ? nodes_.banner.Find("Label") : engine::Transform();
    nodes_.reticle = root.Find("Reticle");
    const char* const bars[] = {"N", "S", "E", "W", "Dot"};
    for (std::size_t i = 0; i < nodes_.reticleParts.size(); ++i) {
        nodes_.reticleParts[i] = nodes_.reticle ? nodes_.reticle.Find(bars[i]) : engine::Transform();
    }
    nodes_.frame = root.Find("Frame");
}

bool Hud::Nodes::AllAlive() const {
    const auto alive = [](const auto& list) {
        return std::all_of(list.begin(), list.end(), [](engine::Transform t) { return t.IsAlive(); });
    };
    return top && level && enemies && pips && alive(pip) && banner && bannerLabel && reticle &&
           alive(reticleParts) && frame;
}

void Hud::Layout() {
    // The handles go null when their node is destroyed (a level replaced); a missing node is
    // looked for again each frame, in case it is added later.
    if (!nodes_.AllAlive()) {
        FindNodes();
    }
    // The canvas scales what is placed here: sizes are in its units, and `screen` is the window in
    // those units. The HUD is in proportion to the shorter side (the user's UI size on top).
    const float scale = engine::ui::CanvasScale(transform());
    const engine::Vec2 screen = engine::Input::screenSize() / scale;
    const float unit = std::min(screen.x, screen.y) * engine::ui::Canvas::UserScale();
    const float pad = kEdgePad * unit;
    const engine::Transform top = nodes_.top;
    Show(top, shown_.inPlay);
    if (shown_.inPlay && top) {
        const float line = kTopLine * unit;
        Place(top, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, 0}, {screen.x, line + 2 * pad});
        const float textWidth = screen.x * kTopTextWidth;
        Place(nodes_.level, {0, 0.5f}, {0, 0.5f}, {pad, 0}, {textWidth, line});
        SetText(nodes_.level, shown_.level, line * kLevelTextSize);
        Place(nodes_.enemies, {1, 0.5f}, {1, 0.5f}, {-pad, 0}, {textWidth, line});
        const int next = shown_.nextStageEnemies;
        SetText(nodes_.enemies,
                next >= 0 ? "Next stage: " + std::to_string(next) + (next == 1 ? " enemy" : " enemies")
                          : "Enemies left: " + std::to_string(shown_.enemiesLeft),
                line * kEnemiesTextSize);
        Place(nodes_.pips, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {line * kPipsWidth, line});
        const float pip = line * kPipSide;
        for (int i = 0; i < kMaxPips; ++i) {
            const engine::Transform p = nodes_.pip[i];
            Show(p, i < shown_.stages);
            const bool lit = i == shown_.stage;
            const float side = lit ? pip * kLitPipScale : pip;
            const float x =
                (static_cast<float>(i) - 0.5f * static_cast<float>(shown_.stages - 1)) * pip * kPipPitch;
            Place(p, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, 0}, {side, side});
            if (auto* image = p ? p.gameObject().GetComponent<engine::ui::Image>() : nullptr) {
                image->color = lit ? kLitPipColor : kPipColor;
            }
        }
    }
    const engine::Transform banner = nodes_.banner;
    Show(banner, shown_.banner);
    if (shown_.banner) {
        const float h = kBannerHeight * unit;
        Place(banner, {0.5f, kBannerHeightUp}, {0.5f, 0.5f}, {0, 0},
              {std::min(screen.x, h * kBannerAspect), h});
        SetText(nodes_.bannerLabel, "Stage clear", h * kBannerTextSize);
    }
    const engine::Transform reticle = nodes_.reticle;
    Show(reticle, shown_.reticle);
    if (shown_.reticle) {
        const float side = kReticleSide * unit;
        const engine::Vec2 p = engine::Input::mousePosition() / scale;
        Place(reticle, {0, 0}, {0.5f, 0.5f}, p, {side, side});
        const float bar = side * kReticleBarLength, thick = std::max(2.0f / scale, side * kReticleBarWidth);
        const auto& [n, s, e, w, dot] = nodes_.reticleParts;
        Place(n, {0.5f, 1}, {0.5f, 1}, {0, 0}, {thick, bar});
        Place(s, {0.5f, 0}, {0.5f, 0}, {0, 0}, {thick, bar});
        Place(e, {1, 0.5f}, {1, 0.5f}, {0, 0}, {bar, thick});
        Place(w, {0, 0.5f}, {0, 0.5f}, {0, 0}, {bar, thick});
        Place(dot, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {thick * kReticleDotScale, thick * kReticleDotScale});
    }
    const std::optional<engine::ui::Rect> lit = colorButtons_.LayOut(screen);
    // A white frame behind the current colour's button (the HUD draws under the panels).
    const engine::Transform frame = nodes_.frame;
    Show(frame, lit.has_value() && shown_.inPlay);
    if (lit && shown_.inPlay) {
        const float edge = std::max(2.0f / scale, lit->width() / scale * kFrameEdge);
        // The button's rectangle is in pixels; the frame is placed in the canvas's units.
        Place(frame, {0, 0}, {0, 0}, lit->min / scale - engine::Vec2(edge),
              lit->size() / scale + engine::Vec2(2 * edge));
    }
}

} // namespace Vantrok::GameLogic::UI

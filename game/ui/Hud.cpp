#include "game/ui/Hud.h"

#include "game/core/GameMgr.h"
#include "game/enemies/Enemey.h"
#include "game/enemies/EnemyMgr.h"
#include "game/levels/LevelStageMgr.h"
#include "game/levels/LevelsMgr.h"
#include "game/player/Player.h"
#include "game/ui/ColorButtons.h"
#include "game/ui/Panels.h"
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

namespace Vantrok::GameLogic::UI {

ENGINE_REGISTER_COMPONENT(Hud);

namespace {

constexpr int kMaxPips = 4;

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

void Hud::Layout() {
    // The canvas scales what is placed here: sizes are in its units, and `screen` is the window in
    // those units. The HUD is in proportion to the shorter side (the user's UI size on top).
    const float scale = engine::ui::CanvasScale(transform());
    const engine::Vec2 screen = engine::Input::screenSize() / scale;
    const float unit = std::min(screen.x, screen.y) * engine::ui::Canvas::UserScale();
    const float pad = 0.025f * unit;
    const engine::Transform top = transform().Find("Top");
    Show(top, shown_.inPlay);
    if (shown_.inPlay && top) {
        const float line = 0.055f * unit;
        Place(top, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, 0}, {screen.x, line + 2 * pad});
        const engine::Transform level = top.Find("LevelText");
        Place(level, {0, 0.5f}, {0, 0.5f}, {pad, 0}, {screen.x * 0.4f, line});
        SetText(level, shown_.level, line * 0.8f);
        const engine::Transform left = top.Find("EnemiesText");
        Place(left, {1, 0.5f}, {1, 0.5f}, {-pad, 0}, {screen.x * 0.4f, line});
        const int next = shown_.nextStageEnemies;
        SetText(left,
                next >= 0 ? "Next stage: " + std::to_string(next) + (next == 1 ? " enemy" : " enemies")
                          : "Enemies left: " + std::to_string(shown_.enemiesLeft),
                line * 0.7f);
        const engine::Transform pips = top.Find("Pips");
        Place(pips, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {line * 3, line});
        const float pip = line * 0.42f;
        for (int i = 0; i < kMaxPips; ++i) {
            const engine::Transform p = pips ? pips.Find("Pip" + std::to_string(i + 1)) : engine::Transform();
            Show(p, i < shown_.stages);
            const bool lit = i == shown_.stage;
            const float side = lit ? pip * 1.35f : pip;
            const float x =
                (static_cast<float>(i) - 0.5f * static_cast<float>(shown_.stages - 1)) * pip * 2.2f;
            Place(p, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, 0}, {side, side});
            if (auto* image = p ? p.gameObject().GetComponent<engine::ui::Image>() : nullptr) {
                image->color =
                    lit ? engine::Color(1.0f, 0.85f, 0.3f, 1.0f) : engine::Color(1.0f, 1.0f, 1.0f, 0.35f);
            }
        }
    }
    const engine::Transform banner = transform().Find("Banner");
    Show(banner, shown_.banner);
    if (shown_.banner) {
        const float h = 0.11f * unit;
        Place(banner, {0.5f, 0.7f}, {0.5f, 0.5f}, {0, 0}, {std::min(screen.x, h * 6.0f), h});
        SetText(banner.Find("Label"), "Stage clear", h * 0.6f);
    }
    const engine::Transform reticle = transform().Find("Reticle");
    Show(reticle, shown_.reticle);
    if (shown_.reticle) {
        const float side = 0.05f * unit;
        const engine::Vec2 p = engine::Input::mousePosition() / scale;
        Place(reticle, {0, 0}, {0.5f, 0.5f}, p, {side, side});
        const float bar = side * 0.34f, thick = std::max(2.0f / scale, side * 0.07f);
        Place(reticle.Find("N"), {0.5f, 1}, {0.5f, 1}, {0, 0}, {thick, bar});
        Place(reticle.Find("S"), {0.5f, 0}, {0.5f, 0}, {0, 0}, {thick, bar});
        Place(reticle.Find("E"), {1, 0.5f}, {1, 0.5f}, {0, 0}, {bar, thick});
        Place(reticle.Find("W"), {0, 0.5f}, {0, 0.5f}, {0, 0}, {bar, thick});
        Place(reticle.Find("Dot"), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {thick * 1.5f, thick * 1.5f});
    }
    // The colour buttons: packed from the left, the current colour's highlighted.
    std::optional<engine::ui::Rect> lit;
    if (auto* panel = Mgr::UIMgr::HasInstance()
                          ? Mgr::UIMgr::Instance().Panel(PanelType::PanelChangeWeaponColor)
                          : nullptr) {
        // The colour chosen lights at once; until one is chosen, the gun's own.
        std::optional<ColorEeum> current;
        if (const auto* colours = dynamic_cast<const PanelChangeWeaponColor*>(panel)) {
            current = colours->chosenColor;
        }
        Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
        if (Player* player = gm != nullptr ? gm->player.Get() : nullptr; player != nullptr && !current) {
            if (IWeapon* w = player->CurrentWeapon()) {
                current = w->GetCurrentColor();
            }
        }
        const ColorStrip strip = ColorStripFor(screen);
        lit = PackColorButtons(panel->transform().Find("ButtonGroup"), strip, current);
    }
    // A white frame behind the current colour's button (the HUD draws under the panels).
    const engine::Transform frame = transform().Find("Frame");
    Show(frame, lit.has_value() && shown_.inPlay);
    if (lit && shown_.inPlay) {
        const float edge = std::max(2.0f / scale, lit->width() / scale * 0.08f);
        // The button's rectangle is in pixels; the frame is placed in the canvas's units.
        Place(frame, {0, 0}, {0, 0}, lit->min / scale - engine::Vec2(edge),
              lit->size() / scale + engine::Vec2(2 * edge));
    }
}

} // namespace Vantrok::GameLogic::UI

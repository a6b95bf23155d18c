/*
 * Runs the four panels: at each opening a panel sets its sound or texts and finds and binds its
 * buttons by name, and the handlers drive the level and open the panel that follows. Control goes
 * round: a press on the main panel starts play and opens the colour panel, while the win and lose
 * panels start the next level or the same one again and return to the main panel. Colour clicks go
 * on to the player's weapon. Openings repeat, so the bindings are made in ways that do not pile
 * up.
 */
#include "game/ui/Panels.h"

#include "game/core/ColourAidLook.h"

#include "game/core/GameMgr.h"
#include "game/core/GameSounds.h"
#include "game/core/LevelPlay.h"
#include "game/core/TransformHelper.h"
#include "game/levels/LevelsMgr.h"
#include "game/player/Player.h"
#include "game/ui/EventTriggerListener.h"
#include "game/ui/PlayProgress.h"
#include "game/ui/UIMgr.h"

#include "engine/audio/Audio.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/resources/Settings.h"
#include "engine/services/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cstdio>

namespace Vantrok::GameLogic::UI {

ENGINE_REGISTER_COMPONENT(MainPanel);
ENGINE_REGISTER_COMPONENT(PanelChangeWeaponColor);
ENGINE_REGISTER_COMPONENT(WinPanel);
ENGINE_REGISTER_COMPONENT(LosePanel);

namespace {

// Null while there is no game manager or it has no player, so callers test the result before using
// it.
Player* ThePlayer() {
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    return gm != nullptr ? gm->player.Get() : nullptr;
}

// A missing button is logged and returned as null, which BindClick accepts, so the panel still
// opens without it.
engine::ui::Button* FindButton(engine::Transform root, const char* name) {
    engine::ui::Button* b = Helper::TransformHelper::FindDeepTransform<engine::ui::Button>(root, name);
    if (b == nullptr) {
        engine::Log::Warning("{} has no button \"{}\"", engine::About{"Panel", root.name()}, name);
    }
    return b;
}

/// Binds the click slot of a button's relay to a member of a panel, skipped once the panel is gone.
template <class P>
void BindClick(engine::ui::Button* button, P* panel, void (P::*method)(engine::GameObject)) {
    if (button == nullptr) {
        return;
    }
    EventTriggerListener* relay = EventTriggerListener::Get(button->gameObject());
    if (relay == nullptr) {
        return;
    }
    // The callback can outlive the panel, so it keeps a Ref and asks it at each click instead of
    // holding the raw pointer.
    const engine::Ref<P> self(panel);
    // Assigning replaces the callback of an earlier opening, so one click runs the method once.
    // The sound plays even when the panel is gone.
    relay->onClick = [self, method](engine::GameObject go) {
        engine::Audio::Play(GameSounds::click);
        if (P* p = self.Get()) {
            (p->*method)(go);
        }
    };
}

/// Sets the words of the panel's "Stats" line, when it has one.
void SetStats(engine::Transform panel, const std::string& words) {
    if (auto* stats = Helper::TransformHelper::FindDeepTransform<engine::ui::Text>(panel, "Stats")) {
        stats->text = words;
    }
}

std::string Fixed(double v, int decimals) {
    char buf[48];
    // snprintf stops at the buffer's size, so a huge value is cut short and not written past the
    // end. Fixed(12.34, 1) gives "12.3".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Only 1 takes the singular: "1 shot", but "0 shots" and "2 shots".
std::string Count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string WinStatsText(int level, double seconds, int shots, int taken, const Mgr::LevelPlay::Best& best,
                         bool lastLevel) {
    std::string words;
    if (lastLevel) {
        words += "All levels cleared! Next: level 1 again\n";
    }
    // No shots gives 0.0 instead of a division by zero. The cast keeps the fraction: 10 / 4 is
    // 2.5, not 2.
    const double perShot = shots > 0 ? static_cast<double>(taken) / shots : 0.0;
    words += Fixed(seconds, 1) + " s, " + Count(shots, "shot", "shots") + ", " +
             Count(taken, "ball", "balls") + ", " + Fixed(perShot, 1) + " balls a shot\n";
    if (best.wins <= 1) {
        words += "Your first win of level " + std::to_string(level) + " this session";
    } else if (seconds <= best.seconds) {
        words += "Your quickest this session! Most balls a shot: " + Fixed(best.ballsPerShot, 1);
    } else {
        words += "Best this session: " + Fixed(best.seconds, 1) + " s, " + Fixed(best.ballsPerShot, 1) +
                 " balls a shot";
    }
    return words;
}

// Without stages the result is empty, which blanks the line. A stage of -1 (none) is raised to 0
// and reads as stage 1. Stage 1 of 3 with one enemy left gives "You reached stage 2 of 3, 1 enemy
// left".
std::string LoseStatsText(const PlayProgress& p) {
    if (p.stages <= 0) {
        return {};
    }
    return "You reached stage " + std::to_string(std::max(p.stage, 0) + 1) + " of " +
           std::to_string(p.stages) + ", " + Count(p.enemiesLeft, "enemy", "enemies") + " left";
}

// ---------------- main panel ----------------

void MainPanel::OnStartPanel() {
    engine::Audio::SetMusic(GameSounds::music_start);
    engine::Settings::OfferPanelButton(true);
    Mgr::LevelsMgr& levels = Mgr::LevelsMgr::Instance();
    const int index = levels.currentLevelIndex;
    // The panel's own label, when it has one: "Level N".
    if (auto* label =
            Helper::TransformHelper::FindDeepTransform<engine::ui::Text>(transform(), "LevelText")) {
        label->text = "Level " + std::to_string(index + 1);
    }
    // The label above is already set by now; only the gun's colour needs an entry in the level
    // list, and an index outside it must not be used to read one.
    if (index < 0 || index >= static_cast<int>(levels.levelModel.Levels.size())) {
        return;
    }
    const std::optional<ColorEeum> color =
        ParseColorEeum(levels.levelModel.Levels[static_cast<size_t>(index)].GunColor);
    if (!color) {
        return; // reported when the configuration was read
    }
    if (Player* player = ThePlayer()) {
        player->StartWeapon(*color);
    }
}

void MainPanel::OnEndPanel() {
    engine::Settings::OfferPanelButton(false);
}

// The order matters: closing the main panel comes first, then the level starts, and only then does
// the colour panel open, because its OnStartPanel asks LevelsMgr which colours to show.
void MainPanel::OnPointerDown(engine::ui::PointerEventData&) {
    engine::Audio::Play(GameSounds::start);
    engine::Audio::SetMusic(GameSounds::music_play);
    Mgr::UIMgr::Instance().Close(PanelType::PanelMain);
    engine::Tweens::SetCapacity(2000, 50);
    Mgr::LevelsMgr::Instance().OnStart();
    Mgr::UIMgr::Instance().OpenPanel(PanelType::PanelChangeWeaponColor);
}

// ---------------- colour panel ----------------

void PanelChangeWeaponColor::OnStartPanel() {
    // Until a colour is clicked the layout highlights the gun's own, so a choice from an earlier
    // opening must not linger.
    chosenColor.reset();
    if (engine::Transform group = transform().Find("ButtonGroup")) {
        // Every button goes off first and ShowButton then switches on this level's colours, so
        // none is left over from the level before.
        for (engine::Transform b : group.children()) {
            b.gameObject().SetActive(false);
        }
    } else {
        engine::Log::Warning("{} has no \"ButtonGroup\"", engine::About{"Panel", gameObject().name()});
    }
    btnRed = FindButton(transform(), "ButtonRed");
    btnGreen = FindButton(transform(), "ButtonGreen");
    btnBule = FindButton(transform(), "ButtonBlue");
    btnPink = FindButton(transform(), "ButtonPink");
    BindClick(btnRed.Get(), this, &PanelChangeWeaponColor::OnClickRed);
    BindClick(btnGreen.Get(), this, &PanelChangeWeaponColor::OnClickGreen);
    BindClick(btnBule.Get(), this, &PanelChangeWeaponColor::OnClickBlue);
    BindClick(btnPink.Get(), this, &PanelChangeWeaponColor::OnClickPink);
    Mgr::LevelsMgr& levels = Mgr::LevelsMgr::Instance();
    // With fewer than two colours there is nothing to choose and all the buttons stay hidden.
    if (levels.GetColorTotal() < 2) {
        return;
    }
    for (const std::string& name : levels.GetTotalColor()) {
        if (const std::optional<ColorEeum> c = ParseColorEeum(name)) {
            ShowButton(*c);
        }
    }
}

// Null for a button that was not found and for a value outside the four. Callers count from 0 to 3
// and cast, so their order is the enum's, whatever the order of the cases here.
engine::ui::Button* PanelChangeWeaponColor::ButtonFor(ColorEeum c) const {
    switch (c) {
    case ColorEeum::Red:
        return btnRed.Get();
    case ColorEeum::Blue:
        return btnBule.Get();
    case ColorEeum::Green:
        return btnGreen.Get();
    case ColorEeum::Pink:
        return btnPink.Get();
    }
    return nullptr;
}

void PanelChangeWeaponColor::Update() {
    const engine::ColourAid aid = engine::Settings::Current().colourAid;
    Mgr::GameMgr* gm = Mgr::GameMgr::Instance().Get();
    // Repaints only when the setting has changed. Without a game manager there are no colours to
    // ask for, so shownAid_ is left as it is and the next frame tries again.
    if (static_cast<int>(aid) == shownAid_ || gm == nullptr) {
        return;
    }
    shownAid_ = static_cast<int>(aid);
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<ColorEeum>(i);
        engine::ui::Button* b = ButtonFor(c);
        if (b == nullptr) {
            continue;
        }
        if (auto* image = b->gameObject().GetComponent<engine::ui::Image>()) {
            image->color = Helper::ColourAidLook::Shown(c, gm->ColorOf(c), aid);
        }
        if (auto* label =
                Helper::TransformHelper::FindDeepTransform<engine::ui::Text>(b->transform(), "Label")) {
            // The digit is the key that clicks this button in GameKeys: index 0 shows "1". With
            // the aid on, the colour's glyph follows after a space.
            const std::string digit = std::to_string(i + 1);
            label->text =
                aid == engine::ColourAid::Off ? digit : digit + " " + Helper::ColourAidLook::Glyph(c);
        }
    }
}

void PanelChangeWeaponColor::ShowButton(ColorEeum c) {
    if (engine::ui::Button* b = ButtonFor(c)) {
        b->gameObject().SetActive(true);
    }
}

void PanelChangeWeaponColor::OnClickRed(engine::GameObject) {
    // Stored before the player is looked up, and even without one, so the highlight moves at the
    // click and does not wait for the weapon to turn. The other three handlers do the same.
    chosenColor = ColorEeum::Red;
    if (Player* p = ThePlayer()) {
        p->SetWeaponColor(ColorEeum::Red);
    }
}
void PanelChangeWeaponColor::OnClickGreen(engine::GameObject) {
    chosenColor = ColorEeum::Green;
    if (Player* p = ThePlayer()) {
        p->SetWeaponColor(ColorEeum::Green);
    }
}
void PanelChangeWeaponColor::OnClickBlue(engine::GameObject) {
    chosenColor = ColorEeum::Blue;
    if (Player* p = ThePlayer()) {
        p->SetWeaponColor(ColorEeum::Blue);
    }
}
void PanelChangeWeaponColor::OnClickPink(engine::GameObject) {
    chosenColor = ColorEeum::Pink;
    if (Player* p = ThePlayer()) {
        p->SetWeaponColor(ColorEeum::Pink);
    }
}

// ---------------- win and lose panels ----------------

void WinPanel::OnStartPanel() {
    engine::Audio::Play(GameSounds::win);
    // Without both managers the "Stats" line keeps its words, but the button below is still bound,
    // so the player can go on.
    if (Mgr::LevelPlay::HasInstance() && Mgr::LevelsMgr::HasInstance()) {
        const Mgr::LevelPlay& play = Mgr::LevelPlay::Instance();
        const Mgr::LevelsMgr& levels = Mgr::LevelsMgr::Instance();
        // The index counts from 0: with 5 levels, index 4 gives 5 >= 5 and is the last.
        const bool last = levels.currentLevelIndex + 1 >= static_cast<int>(levels.levelCount());
        SetStats(transform(), WinStatsText(play.level(), play.seconds(), play.shots(), play.taken(),
                                           play.BestOf(play.level()), last));
    }
    btnNext = FindButton(transform(), "ButtonNext");
    BindClick(btnNext.Get(), this, &WinPanel::OnClickNext);
}

void WinPanel::OnClickNext(engine::GameObject) {
    // The level changes first because the main panel reads the current level, for its label and
    // the gun's colour, as it opens.
    Mgr::LevelsMgr::Instance().StartNextLevel();
    Mgr::UIMgr::Instance().Close(PanelType::PanelWin);
    Mgr::UIMgr::Instance().OpenPanel(PanelType::PanelMain);
}

void LosePanel::OnStartPanel() {
    engine::Audio::Play(GameSounds::lose);
    SetStats(transform(), LoseStatsText(ReadPlayProgress()));
    btnRestart = FindButton(transform(), "ButtonRestart");
    if (engine::ui::Button* b = btnRestart.Get()) {
        // Exactly one binding however often the panel opens.
        b->onClick.RemoveListener(this, &LosePanel::OnClickRestart);
        b->onClick.AddListener(this, &LosePanel::OnClickRestart);
    }
}

void LosePanel::OnClickRestart() {
    // This button is bound through its own event and not through BindClick, so the handler has to
    // play the click sound itself.
    engine::Audio::Play(GameSounds::click);
    // The level restarts before the main panel opens, the same order as in OnClickNext.
    Mgr::LevelsMgr::Instance().RestartLevel();
    Mgr::UIMgr::Instance().Close(PanelType::PanelLose);
    Mgr::UIMgr::Instance().OpenPanel(PanelType::PanelMain);
}

} // namespace Vantrok::GameLogic::UI

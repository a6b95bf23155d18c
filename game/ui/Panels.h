#pragma once
// The four panels that carry the flow of play.
#include "game/core/Enums.h"
#include "game/core/LevelPlay.h"
#include "game/ui/PanelBase.h"
#include "game/ui/PlayProgress.h"

#include "engine/ui/Button.h"

#include <optional>
#include <string>

namespace Vantrok::GameLogic::UI {

/// The win panel's account of the level (level from 1): its time, shots, balls and balls a shot,
/// and the best of the session (`best` already counts this win); after the last level, first a
/// line that all are cleared.
std::string WinStatsText(int level, double seconds, int shots, int taken, const Mgr::LevelPlay::Best& best,
                         bool lastLevel);
/// The lose panel's account of how far the player came; empty when no level was in play.
std::string LoseStatsText(const PlayProgress& progress);

/// Waits for the tap that starts the level; shows the level's start colour on the gun meanwhile.
/// While it is up the window offers its settings button.
class MainPanel : public PanelBase {
    ENGINE_COMPONENT(MainPanel)
public:
    void OnStartPanel() override;
    void OnEndPanel() override;
    void OnPointerDown(engine::ui::PointerEventData& eventData) override;

protected:
    void OnDisable() override { OnEndPanel(); }
    void OnDestroy() override { OnEndPanel(); }
};

/// One colour button per enemy colour of the level (none when it has fewer than two).
class PanelChangeWeaponColor : public PanelBase {
    ENGINE_COMPONENT(PanelChangeWeaponColor)
public:
    engine::Ref<engine::ui::Button> btnRed;
    engine::Ref<engine::ui::Button> btnGreen;
    engine::Ref<engine::ui::Button> btnBule;
    engine::Ref<engine::ui::Button> btnPink;

    void OnStartPanel() override;
    void OnEndPanel() override {}
    void OnClickRed(engine::GameObject go);
    void OnClickGreen(engine::GameObject go);
    void OnClickBlue(engine::GameObject go);
    void OnClickPink(engine::GameObject go);
    void ShowButton(ColorEeum colorEeum);
    /// The button of a colour (for the keys 1 to 4), or null.
    engine::ui::Button* ButtonFor(ColorEeum colorEeum) const;
    /// The colour last chosen on this panel since it opened (the HUD lights its button at once,
    /// while the drum is still turning); empty until the player chooses.
    std::optional<ColorEeum> chosenColor;

protected:
    /// Keeps the buttons' look (the colour aid's palette and shapes) in step with the settings.
    void Update() override;

private:
    int shownAid_ = -1;
};

class WinPanel : public PanelBase {
    ENGINE_COMPONENT(WinPanel)
public:
    engine::Ref<engine::ui::Button> btnNext;
    void OnStartPanel() override;
    void OnEndPanel() override {}
    void OnClickNext(engine::GameObject go);
};

class LosePanel : public PanelBase {
    ENGINE_COMPONENT(LosePanel)
public:
    engine::Ref<engine::ui::Button> btnRestart;
    void OnStartPanel() override;
    void OnEndPanel() override {}
    void OnClickRestart();
};

} // namespace Vantrok::GameLogic::UI

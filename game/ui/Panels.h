#pragma once
// The four panels that carry the flow of play.
#include "game/core/Enums.h"
#include "game/ui/PanelBase.h"

#include "engine/ui/Button.h"

namespace Vantrok::GameLogic::UI {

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

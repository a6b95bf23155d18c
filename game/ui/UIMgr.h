#pragma once
// Opens and closes the panels by type. Panels are cloned under the UI root on first use, then only
// shown and hidden; they are never destroyed.
#include "game/core/Enums.h"
#include "game/core/SingleBase.h"
#include "game/ui/PanelBase.h"

#include "engine/object/GameObject.h"

#include <map>
#include <string>

namespace Mgr {

class UIMgr : public SingleBase<UIMgr> {
public:
    UIMgr();

    std::map<PanelType, std::string> dictionaryPanel;
    std::map<PanelType, engine::Ref<Vantrok::GameLogic::UI::PanelBase>> activePanel;
    engine::Transform UIRoot;

    void Init();
    void OpenPanel(PanelType panelType);
    void Close(PanelType panelType);
    /// The panel of that type if it was created (and still exists), else null.
    Vantrok::GameLogic::UI::PanelBase* Panel(PanelType panelType) const;
    bool IsOpen(PanelType panelType) const;
    /// Shows a line of text over everything (a configuration problem that keeps the game from
    /// starting); the log has it too.
    void ShowProblem(const std::string& text);

private:
    void MarkIdleScreen() const;
};

} // namespace Mgr

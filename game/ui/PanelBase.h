#pragma once
// The base of the four panels: a hook run at every opening and one at every closing. Panels are UI
// event receivers, so a panel can take the presses on its own surface (the main panel does).
#include "engine/ui/EventReceiver.h"

namespace Vantrok::GameLogic::UI {

class PanelBase : public engine::ui::EventReceiver {
public:
    virtual void OnStartPanel() {}
    virtual void OnEndPanel() {}
};

} // namespace Vantrok::GameLogic::UI

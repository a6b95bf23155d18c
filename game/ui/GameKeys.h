#pragma once
// Keyboard play: keys 1 to 4 click the colour buttons that are shown (Red, Blue, Green, Pink);
// Space or Return presses the button of the open win or lose panel.
#include "engine/object/Component.h"

namespace Vantrok::GameLogic::UI {

class GameKeys : public engine::Component {
    ENGINE_COMPONENT(GameKeys)
protected:
    void Update() override;
};

} // namespace Vantrok::GameLogic::UI

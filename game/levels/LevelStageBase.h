#pragma once
// A stage of a level: a direct child of the level root carrying one stage component.
#include "engine/object/Component.h"

namespace Vantrok::GameLogic::Level {

class LevelStageBase : public engine::Component {
public:
    virtual void OnStartStage() {}
    virtual void OnFinishedStage() {}
};

} // namespace Vantrok::GameLogic::Level

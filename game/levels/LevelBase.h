#pragma once
// The level component on a level clone's root, and its look-alike subclasses (one per shipped level).
#include "engine/object/Component.h"

#include <string>

namespace Vantrok::GameLogic::Level {

class LevelBase : public engine::Component {
    ENGINE_COMPONENT(LevelBase)
public:
    /// Collects the stages and starts the first, then sets the weapon to `gunColor`.
    virtual void OnStartLevel(const std::string& gunColor);
    /// Shows the level's "WinEffect".
    virtual void OnFinishedLevel();
    virtual void OnRestartLevel() {}
};

// Any of these may sit on a level's root; they behave exactly like LevelBase.
#define PRISMGUN_LEVEL_CLASS(Name)                                                                           \
    class Name : public LevelBase {                                                                          \
        ENGINE_COMPONENT(Name)                                                                               \
    public:                                                                                                  \
        void OnStartLevel(const std::string& gunColor) override { LevelBase::OnStartLevel(gunColor); }       \
        void OnFinishedLevel() override { LevelBase::OnFinishedLevel(); }                                    \
        void OnRestartLevel() override {}                                                                    \
    };
PRISMGUN_LEVEL_CLASS(Level1)
PRISMGUN_LEVEL_CLASS(Level2)
PRISMGUN_LEVEL_CLASS(Level3)
PRISMGUN_LEVEL_CLASS(Level4)
#undef PRISMGUN_LEVEL_CLASS

} // namespace Vantrok::GameLogic::Level

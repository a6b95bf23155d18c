#pragma once
// The level component on a level clone's root, and its look-alike subclasses (one per shipped level).
#include "engine/object/Component.h"
#include "game/levels/LevelStart.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Vantrok::GameLogic::Level {

class LevelBase : public engine::Component {
    ENGINE_COMPONENT(LevelBase)
public:
    /// Collects the stages and starts the first, then sets the weapon to `gunColor`.
    virtual void OnStartLevel(const std::string& gunColor);
    /// Shows the level's "WinEffect".
    virtual void OnFinishedLevel();
    virtual void OnRestartLevel() {}

    /// Set by OnStartLevel: from then on enemy bodies make their balls as they start.
    bool started = false;
    /// Bodies waiting to make their balls (see LevelStart.h); made from nextWaiting on.
    std::vector<Mgr::WaitingBody> waitingBodies;
    std::size_t nextWaiting = 0;

protected:
    void Update() override;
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

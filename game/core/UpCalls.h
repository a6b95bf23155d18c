#pragma once
// The few calls that go up from a subsystem to one above it: the stage flow and a level's start,
// answered by the levels (LevelStageMgr, LevelStart), and the panels, answered by the UI (UIMgr). The manager
// that answers registers its answers at start-up, as components register by name (a static registrar in its
// .cpp file), so a folder below calls up without including the folder above. Each call does just
// what the manager's own call does, the manager made on first use as always.
#include "game/core/Enums.h"

namespace engine {
class Component;
}

namespace Mgr {

/// The stage flow (game/levels/LevelStageMgr).
struct StageFlow {
    struct Answers {
        void (*goNextStage)() = nullptr;
        void (*startNextStage)() = nullptr;
    };
    static void Answer(const Answers& answers);

    /// Finishes the stage in play: the rig moves on to the next stage's position.
    static void GoNextStage();
    /// Starts the next stage of the level, once the rig has arrived.
    static void StartNextStage();
};

/// A level's start (game/levels/LevelStart.h).
struct LevelStartCalls {
    struct Answers {
        bool (*deferBody)(engine::Component& body) = nullptr;
    };
    static void Answer(const Answers& answers);

    /// An enemy body at its start: true when its level takes its balls to make later; false (also
    /// with no levels to answer) when the body makes them now.
    static bool DeferBody(engine::Component& body);
};

/// The panels (game/ui/UIMgr).
struct PanelCalls {
    struct Answers {
        void (*open)(PanelType) = nullptr;
        void (*close)(PanelType) = nullptr;
    };
    static void Answer(const Answers& answers);

    static void Open(PanelType panelType);
    static void Close(PanelType panelType);
};

} // namespace Mgr

#pragma once
// The heads-up display in play: the level ("Level 2"), one pip per enemy stage with the current one
// lit, the enemies left in the stage (or, on the walk to the next, "Next stage: N enemies"), the
// colour buttons packed and the chosen one highlighted from the moment it is chosen, a "Stage
// clear" banner while the rig waits for and moves to the next stage, and a reticle at the pointer
// while it is held. It sits first under the UI root, so every panel draws over it, takes
// no pointer hits, and lays itself out from the window's size every frame.
#include "game/ui/ColorButtons.h"

#include "engine/object/Component.h"
#include "engine/object/GameObject.h"
#include "engine/object/RuntimeOnly.h"

#include <array>

#include <string>

namespace Vantrok::GameLogic::UI {

class Hud : public engine::Component {
    ENGINE_COMPONENT(Hud)
public:
    /// What the HUD shows this frame (for tests and the trace's dumps).
    struct Shown {
        bool inPlay = false;
        std::string level;
        int stages = 0;
        int stage = -1;            ///< the lit pip, -1 for none
        int enemiesLeft = 0;       ///< alive in the stage in play, those still to come in too
        int nextStageEnemies = -1; ///< during the walk: the enemies of the stage ahead (-1: not walking)
        bool banner = false;
        bool reticle = false;
    };
    const Shown& shown() const { return shown_; }

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void Read();
    void Layout();
    void FindNodes();

    static constexpr int kMaxPips = 4;
    /// The nodes laid out each frame, found by name once.
    struct Nodes {
        engine::Transform top, level, enemies, pips;
        std::array<engine::Transform, kMaxPips> pip;
        engine::Transform banner, bannerLabel, reticle;
        std::array<engine::Transform, 5> reticleParts; ///< N, S, E, W, Dot
        engine::Transform frame;
        bool AllAlive() const;
    };

    Shown shown_;
    engine::RuntimeOnly<Nodes> nodes_;                     // a copy finds its own
    engine::RuntimeOnly<ColorButtonsLayout> colorButtons_; // a copy finds its own
};

} // namespace Vantrok::GameLogic::UI

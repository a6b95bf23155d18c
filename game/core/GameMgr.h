#pragma once
// The scene-level game manager: the player reference, the colour table and delayed actions.
// The first live GameMgr registers itself as Instance() when it is created; a later one is kept
// across scene loads but never registered. Every GameMgr, when created with exactly one scene
// loaded, asks for scene 1 of the build list to load additively.
#include "game/core/Action.h"
#include "game/core/Enums.h"

#include "engine/math/Math.h"
#include "engine/object/Component.h"
#include "engine/time/Routine.h"

#include <vector>

namespace Vantrok::GameLogic {
class Player;
}

namespace Mgr {

class GameMgr : public engine::Component {
    ENGINE_COMPONENT(GameMgr)
public:
    /// The player; it writes itself here whenever it is enabled.
    engine::Ref<Vantrok::GameLogic::Player> player;
    /// The player as one of the interfaces it implements (engine::Component for its node), or null:
    /// for the folders below the player's own, which do not name its type.
    template <class I>
    I* PlayerAs() const {
        return engine::Ref<I>::FromId(player.id()).Get();
    }
    /// On-screen colour of each ColorEeum (Red, Blue, Green, Pink, in that order); set in the scene.
    std::vector<engine::Color> colors;
    /// Whether a GameMgr created with one scene loaded asks for scene 1 (the game's boot). Scenes
    /// that stand alone (test scenes) set it false.
    bool loadSecondScene = true;

    /// A handle to the registered game manager that also converts to GameMgr* (null when there is
    /// none) for use within the current call.
    class InstanceRef : public engine::Ref<GameMgr> {
    public:
        using engine::Ref<GameMgr>::Ref;
        InstanceRef(const engine::Ref<GameMgr>& r) : engine::Ref<GameMgr>(r) {}
        operator GameMgr*() const { return Get(); }
    };

    /// The registered game manager; tests false until one is created (and after it is destroyed).
    static InstanceRef Instance() { return instance_; }

    /// Runs `action` after `timer` seconds of game time, never within this call's frame. The wait
    /// is dropped (the action never runs) if this GameMgr's object is deactivated or destroyed;
    /// an action bound to an owner is skipped if that owner is gone by then.
    void DelayExeIEnumerator(float timer, Action action);

    /// colors[c]; for a colour the table lacks, magenta (reported once per GameMgr).
    engine::Color ColorOf(ColorEeum c) const;

    void Fields(engine::FieldVisitor& v) override;

protected:
    void Awake() override;
    /// Keeps the colour aid's look in step with the settings and the colour table.
    void Update() override;

private:
    engine::Routine DelayExe(float timer, Action action);

    static inline engine::Ref<GameMgr> instance_;
    mutable bool reportedColor_ = false;
    // What the colour aid's look was last made from.
    int shownAid_ = -1;
    std::vector<engine::Color> shownColors_;
};

} // namespace Mgr

/*
 * Serves the colour table to the game, turns delayed actions into coroutines and passes the table
 * to the colour aid when it or the setting has changed. Awake fills the static instance_ that
 * Update checks, so among several managers just the registered one drives the look. ColorOf reads
 * the table directly, so an edited colour shows there at once but reaches the marks at the next
 * Update.
 */
#include "game/core/GameMgr.h"

#include "game/core/ColourAidLook.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/object/World.h"
#include "engine/services/Log.h"

#include <string>

// The player's reference field needs the player's whole type, which lives above this floor: it is
// made with the player (game/player/PlayerRef.cpp), and only declared here.
extern template void
engine::FieldVisitor::Field<Vantrok::GameLogic::Player>(const char*,
                                                        engine::Ref<Vantrok::GameLogic::Player>&);

namespace Mgr {

namespace {
constexpr int kSecondSceneIndex = 1;
const engine::Color kMissingColor{1.0f, 0.0f, 1.0f, 1.0f};
} // namespace

void GameMgr::Fields(engine::FieldVisitor& v) {
    v.Field("player", player);
    v.List("colors", colors);
    v.Field("loadSecondScene", loadSecondScene);
}

void GameMgr::Awake() {
    if (!instance_) {
        instance_ = engine::Ref<GameMgr>(this);
    } else {
        engine::KeepAcrossLoads(gameObject());
    }
    if (colors.size() != 4) {
        engine::Log::Warning(engine::About{"GameMgr on", gameObject().name()},
                             "the colour table holds {} colours, 4 expected (Red, Blue, Green, Pink)",
                             colors.size());
    }
    engine::World& world = engine::World::Current();
    if (loadSecondScene && world.sceneCount() == 1) {
        // Queued: a load asked for while a scene is loading runs once that load is done.
        world.RequestLoadScene(kSecondSceneIndex, engine::LoadSceneMode::Additive);
    }
}

void GameMgr::DelayExeIEnumerator(float timer, Action action) {
    StartCoroutine(DelayExe(timer, std::move(action)));
}

// Both parameters are taken by value so that they live in the coroutine's frame; a reference to
// the caller's action would dangle once the wait is over.
engine::Routine GameMgr::DelayExe(float timer, Action action) {
    co_await engine::WaitForSeconds(timer);
    action();
}

void GameMgr::Update() {
    const int aid = static_cast<int>(engine::Settings::Current().colourAid);
    if (instance_.Get() != this || (aid == shownAid_ && colors == shownColors_)) {
        return;
    }
    shownAid_ = aid;
    // A full copy, compared by value, so a colour edited in place is noticed too.
    shownColors_ = colors;
    Helper::ColourAidLook::Apply(engine::Settings::Current().colourAid, colors);
}

engine::Color GameMgr::ColorOf(ColorEeum c) const {
    const int i = static_cast<int>(c);
    // The limit is the table's actual size, not 4: with three entries, Pink (3) falls through to
    // magenta.
    if (i >= 0 && static_cast<size_t>(i) < colors.size()) {
        return colors[static_cast<size_t>(i)];
    }
    if (!reportedColor_) {
        reportedColor_ = true;
        engine::Log::Warning(engine::About{"GameMgr on", gameObject().name()},
                             "no colour for value {}; shown as magenta", i);
    }
    return kMissingColor;
}

ENGINE_REGISTER_COMPONENT(GameMgr);

} // namespace Mgr

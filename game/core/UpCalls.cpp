/*
 * Forwards calls from lower folders to whichever manager registered for them, through three tables
 * of function pointers. Answer overwrites a whole table, so the last registration wins and an
 * entry it leaves unset is null again. Registration has to come before the first stage or panel
 * call.
 */
#include "game/core/UpCalls.h"

#include <cassert>

namespace Mgr {

namespace {
// Constant-initialised: set by the answering managers' registrars, whatever their order.
constinit StageFlow::Answers g_stageFlow{};
constinit PanelCalls::Answers g_panels{};
constinit LevelStartCalls::Answers g_levelStart{};
} // namespace

void StageFlow::Answer(const Answers& answers) {
    g_stageFlow = answers;
}

void StageFlow::GoNextStage() {
    assert(g_stageFlow.goNextStage != nullptr && "no stage manager registered: link game/levels");
    g_stageFlow.goNextStage();
}

void StageFlow::StartNextStage() {
    assert(g_stageFlow.startNextStage != nullptr && "no stage manager registered: link game/levels");
    g_stageFlow.startNextStage();
}

void LevelStartCalls::Answer(const Answers& answers) {
    g_levelStart = answers;
}

// Having nothing registered is a normal case here, so the pointer is tested rather than asserted
// as in the stage and panel calls.
bool LevelStartCalls::DeferBody(engine::Component& body) {
    return g_levelStart.deferBody != nullptr && g_levelStart.deferBody(body);
}

void PanelCalls::Answer(const Answers& answers) {
    g_panels = answers;
}

void PanelCalls::Open(PanelType panelType) {
    assert(g_panels.open != nullptr && "no UI manager registered: link game/ui");
    g_panels.open(panelType);
}

void PanelCalls::Close(PanelType panelType) {
    assert(g_panels.close != nullptr && "no UI manager registered: link game/ui");
    g_panels.close(panelType);
}

} // namespace Mgr

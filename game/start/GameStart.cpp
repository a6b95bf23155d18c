#include "game/start/GameStart.h"

#include "game/levels/LevelsMgr.h"
#include "game/ui/UIMgr.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/services/Analytics.h"
#include "engine/services/Log.h"

ENGINE_REGISTER_COMPONENT(GameStart);

void GameStart::Start() {
    Mgr::LevelsMgr& levels = Mgr::LevelsMgr::Instance();
    levels.StartLevel();
    if (!levels.currentLevelGo) {
        // The level could not be put on screen (the configuration says why, in the log); the
        // later steps do not run and the screen says so.
        Mgr::UIMgr::Instance().ShowProblem(levels.startProblem().empty() ? "No level could be started"
                                                                         : levels.startProblem());
        return;
    }
    Mgr::UIMgr& ui = Mgr::UIMgr::Instance();
    if (!ui.UIRoot) {
        return;
    }
    ui.OpenPanel(PanelType::PanelMain);
    engine::Analytics::Initialize();
}

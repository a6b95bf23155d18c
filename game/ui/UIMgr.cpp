/*
 * Turns requests to open or close a panel type into live panel objects, and reports each change as
 * a "panel" event. Opening looks for a living instance first and falls back to cloning the prefab
 * whose path Init stored. Both directions end by recomputing the idle-screen flag from what is
 * open now. The lambdas at the end hand the same two operations to PanelCalls, so callers there
 * need not know this class.
 */
#include "game/ui/UIMgr.h"

#include "game/core/ResourceMgr.h"
#include "game/core/UpCalls.h"

#include "engine/object/World.h"

#include "engine/services/Events.h"
#include "engine/services/Log.h"
#include "engine/time/FrameRate.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Mgr {

using Vantrok::GameLogic::UI::PanelBase;

namespace {
// The cast to size_t turns a negative value into a huge index, so the one bounds check covers both
// ends and yields "?".
const char* PanelName(PanelType type) {
    const auto i = static_cast<size_t>(type);
    return i < kPanelTypeNames.size() ? kPanelTypeNames[i] : "?";
}
} // namespace

UIMgr::UIMgr() {
    engine::GameObject root = engine::GameObject::FindWithTag("UIRoot");
    if (!root) {
        engine::Log::Warning("There is no object tagged \"UIRoot\": no panel can be shown");
    } else {
        UIRoot = root.transform();
    }
    // Runs even without a root: the paths are still filled in, and OpenPanel and ShowProblem test
    // UIRoot themselves.
    Init();
}

// A panel type without an entry here is ignored by OpenPanel, with no warning.
void UIMgr::Init() {
    dictionaryPanel[PanelType::PanelLose] = "Prefabs/UI/LosePanel";
    dictionaryPanel[PanelType::PanelWin] = "Prefabs/UI/WinPanel";
    dictionaryPanel[PanelType::PanelMain] = "Prefabs/UI/MainPanel";
    dictionaryPanel[PanelType::PanelChangeWeaponColor] = "Prefabs/UI/PanelChangeWeaponColor";
}

// The map entry can outlive its panel, so a found key may still give null.
PanelBase* UIMgr::Panel(PanelType panelType) const {
    auto it = activePanel.find(panelType);
    return it != activePanel.end() ? it->second.Get() : nullptr;
}

bool UIMgr::IsOpen(PanelType panelType) const {
    PanelBase* p = Panel(panelType);
    return p != nullptr && p->gameObject().activeSelf();
}

void UIMgr::OpenPanel(PanelType panelType) {
    if (auto it = activePanel.find(panelType); it != activePanel.end()) {
        if (PanelBase* panel = it->second.Get()) {
            panel->gameObject().SetActive(true);
            engine::Events::Emit("panel", {{"panel", PanelName(panelType)}, {"open", true}});
            panel->OnStartPanel();
            MarkIdleScreen();
            return;
        }
        // The panel's object is gone (its scene was unloaded): make it anew.
        activePanel.erase(it);
    }
    auto path = dictionaryPanel.find(panelType);
    if (path == dictionaryPanel.end()) {
        return;
    }
    if (!UIRoot) {
        engine::Log::Warning("OpenPanel: there is no UI root to show {} under", path->second);
        return;
    }
    engine::GameObject clone = ResourceMgr::Instance().CreateSceneObject(path->second, UIRoot, false);
    if (!clone) {
        return;
    }
    PanelBase* panel = clone.GetComponent<PanelBase>();
    if (panel == nullptr) {
        engine::Log::Warning("{} carries no panel component; the panel is not opened", path->second);
        // Without this the useless clone would stay under the UI root, and each further attempt
        // would add another.
        engine::Destroy(clone);
        return;
    }
    engine::Events::Emit("panel", {{"panel", PanelName(panelType)}, {"open", true}});
    panel->OnStartPanel();
    // Stored after OnStartPanel, so during a panel's first start Panel() and IsOpen() do not know
    // it yet; on later openings they do.
    activePanel[panelType] = engine::Ref<PanelBase>(panel);
    // Has to follow the store above, because IsOpen reads activePanel.
    MarkIdleScreen();
}

// A panel that was never created emits no event; one already hidden emits again and gets another
// OnEndPanel.
void UIMgr::Close(PanelType panelType) {
    if (PanelBase* panel = Panel(panelType)) {
        panel->gameObject().SetActive(false);
        engine::Events::Emit("panel", {{"panel", PanelName(panelType)}, {"open", false}});
        panel->OnEndPanel();
    }
    MarkIdleScreen();
}

void UIMgr::MarkIdleScreen() const {
    // The start, win and lose panels wait for a tap: a window may draw them less often.
    engine::FrameRate::SetIdleScreen(IsOpen(PanelType::PanelMain) || IsOpen(PanelType::PanelWin) ||
                                     IsOpen(PanelType::PanelLose));
}

} // namespace Mgr

namespace Mgr {

void UIMgr::ShowProblem(const std::string& text) {
    if (!UIRoot) {
        return;
    }
    // Found by name, so a second problem replaces the first text instead of drawing over it.
    engine::Transform existing = UIRoot.Find("ProblemText");
    engine::GameObject go =
        existing ? existing.gameObject() : engine::World::Current().CreateObject("ProblemText", UIRoot);
    auto* rect = go.GetComponent<engine::ui::RectTransform>();
    if (rect == nullptr) {
        rect = go.AddComponent<engine::ui::RectTransform>();
    }
    rect->Stretch();
    auto* label = go.GetComponent<engine::ui::Text>();
    if (label == nullptr) {
        label = go.AddComponent<engine::ui::Text>();
    }
    label->text = "The game cannot start:\n" + text;
    label->fontSize = 26;
    label->alignment = engine::ui::TextAnchor::MiddleCenter;
    label->color = engine::Color(1.0f, 0.25f, 0.2f, 1.0f);
    // The label is stretched over the whole root, so it must not catch pointer input meant for
    // what lies beneath.
    label->raycastTarget = false;
}

namespace {
// The panels as the folders below call them (game/core/UpCalls.h).
const bool g_answersPanelCalls =
    (PanelCalls::Answer({.open = [](PanelType t) { UIMgr::Instance().OpenPanel(t); },
                         .close = [](PanelType t) { UIMgr::Instance().Close(t); }}),
     true);
} // namespace

} // namespace Mgr

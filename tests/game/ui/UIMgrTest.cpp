/*
 * Checks how the UI manager makes, keeps, shows and hides panels, and how the pointer relay holds
 * its callbacks. The fixture writes panel templates to a temporary assets folder and tags a canvas
 * as the root; the tests then open and close panels and look at the root's children, the recorded
 * hook calls, the idle-screen flag and the log. The first Instance() call in a test makes the
 * manager, which looks for the root then, so tags and log capture must be in place before it.
 */
#include "game/ui/UIMgr.h"
#include "game/ui/EventTriggerListener.h"
#include "game/ui/PanelBase.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/object/World.h"
#include "engine/time/FrameRate.h"
#include "tests/support/FreshSingletons.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Points at the running test's list. The panel is created from a template by its type name, so the
// list cannot be handed to it directly; the pointer is valid only between SetUp and TearDown.
std::vector<std::string>* g_calls = nullptr;

// A stand-in panel that records its hooks and whether it was already recorded by the manager.
class ProbePanel : public Vantrok::GameLogic::UI::PanelBase {
    ENGINE_COMPONENT(ProbePanel)
public:
    // The manager is asked for PanelMain only, so a probe opened as another panel type writes
    // plain "start" every time.
    void OnStartPanel() override {
        const bool recorded = Mgr::UIMgr::Instance().Panel(PanelType::PanelMain) == this;
        g_calls->push_back(recorded ? "start(recorded)" : "start");
    }
    void OnEndPanel() override { g_calls->push_back("end"); }
};
ENGINE_REGISTER_COMPONENT(ProbePanel);

class UIMgrTest : public testing_support::SingletonTest {
protected:
    // The base goes first because it empties the managers; the templates and the tagged root must
    // then exist before a test first asks for the manager.
    void SetUp() override {
        SingletonTest::SetUp();
        g_calls = &calls;
        assets.Write("Prefabs/UI/MainPanel.prefab.json",
                     R"({"name": "MainPanel", "components": [{"type": "ProbePanel"}]})");
        // Loads as a template but has no panel component, so opening it fails at a later step than
        // a missing file does.
        assets.Write("Prefabs/UI/WinPanel.prefab.json", R"({"name": "NoPanel"})");
        root = world.CreateObject("Canvas");
        root.SetTag("UIRoot");
    }
    void TearDown() override {
        g_calls = nullptr;
        SingletonTest::TearDown();
    }
    int PanelsUnderRoot() const { return root.transform().childCount(); }

    testing_support::TempAssets assets;
    GameObject root;
    std::vector<std::string> calls;
};

TEST_F(UIMgrTest, PanelsAreMadeOnceThenShownAndHidden) {
    Mgr::UIMgr& ui = Mgr::UIMgr::Instance();
    ui.Close(PanelType::PanelMain); // before any opening: nothing, still makes it later
    EXPECT_TRUE(calls.empty());
    ui.OpenPanel(PanelType::PanelMain);
    ui.OpenPanel(PanelType::PanelMain);
    EXPECT_EQ(PanelsUnderRoot(), 1);
    ui.Close(PanelType::PanelMain);
    EXPECT_FALSE(ui.IsOpen(PanelType::PanelMain));
    // Closing a panel that is already hidden still runs its end hook, hence the two "end" entries
    // in a row; opening one that is already shown likewise runs the start hook again.
    ui.Close(PanelType::PanelMain);
    ui.OpenPanel(PanelType::PanelMain);
    EXPECT_TRUE(ui.IsOpen(PanelType::PanelMain));
    EXPECT_EQ(PanelsUnderRoot(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "start(recorded)", "end", "end", "start(recorded)"}))
        << "the first start runs before the panel is recorded";
}

TEST_F(UIMgrTest, TheStartPanelMarksAnIdleScreenWhileItIsOpen) {
    assets.Write("Prefabs/UI/PanelChangeWeaponColor.prefab.json",
                 R"({"name": "Colours", "components": [{"type": "ProbePanel"}]})");
    Mgr::UIMgr& ui = Mgr::UIMgr::Instance();
    ui.OpenPanel(PanelType::PanelMain);
    EXPECT_TRUE(FrameRate::idleScreen());
    ui.Close(PanelType::PanelMain);
    EXPECT_FALSE(FrameRate::idleScreen());
    ui.OpenPanel(PanelType::PanelChangeWeaponColor);
    EXPECT_FALSE(FrameRate::idleScreen()) << "the colour buttons show in play";
    ui.OpenPanel(PanelType::PanelMain);
    EXPECT_TRUE(FrameRate::idleScreen()) << "opened again from the kept panel";
    // The flag is set through static calls on FrameRate, so the test lowers it by hand to leave
    // nothing behind for the next one.
    FrameRate::SetIdleScreen(false);
}

TEST_F(UIMgrTest, AnOpeningThatCannotMakeItsPanelIsAbandonedAndTriedAgain) {
    testing_support::LogCapture log;
    Mgr::UIMgr& ui = Mgr::UIMgr::Instance();
    ui.OpenPanel(PanelType::PanelWin);  // a template without a panel component
    ui.OpenPanel(PanelType::PanelLose); // no template at all
    EXPECT_EQ(ui.Panel(PanelType::PanelWin), nullptr);
    EXPECT_EQ(ui.Panel(PanelType::PanelLose), nullptr);
    // One failed opening logs two lines: the resource was not found, and then the object could not
    // be created from it.
    EXPECT_EQ(log.Count("Resources中找不到资源：Prefabs/UI/LosePanel"), 1);
    EXPECT_EQ(log.Count("从Resource创建对象失败：Prefabs/UI/LosePanel"), 1);
    // The count is taken a frame later, by which time the rejected clone has left the root.
    Frames(1);
    EXPECT_EQ(PanelsUnderRoot(), 0) << "the clone without a panel is removed";
    ui.OpenPanel(PanelType::PanelLose);
    EXPECT_EQ(log.Count("Resources中找不到资源：Prefabs/UI/LosePanel"), 2) << "a later opening tries again";
}

TEST_F(UIMgrTest, WithoutAUIRootOneWarningAndNoPanelIsMade) {
    // The canvas stays in the World and only loses its tag, so the child count at the end still
    // shows whether a panel was put under it.
    root.SetTag("Untagged");
    testing_support::LogCapture log;
    Mgr::UIMgr& ui = Mgr::UIMgr::Instance();
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.Count("There is no object tagged \"UIRoot\": no panel can be shown"), 1);
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1) << "the game's lines are information and warnings";
    ui.OpenPanel(PanelType::PanelMain);
    EXPECT_EQ(ui.Panel(PanelType::PanelMain), nullptr);
    EXPECT_EQ(PanelsUnderRoot(), 0);
}

TEST_F(UIMgrTest, RelayIsAddedOnceAndASlotHoldsOneCallback) {
    GameObject button = world.CreateObject("Button");
    EventTriggerListener* a = EventTriggerListener::Get(button);
    EventTriggerListener* b = EventTriggerListener::Get(button);
    EXPECT_EQ(a, b);
    EXPECT_EQ(button.GetComponents<EventTriggerListener>().size(), 1u);
    int first = 0;
    int second = 0;
    GameObject seen;
    a->onClick = [&](GameObject) { ++first; };
    // Assigning the slot again replaces the first callback instead of adding to it, so one click
    // must leave first at 0 and bring second to 1.
    a->onClick = [&](GameObject go) {
        ++second;
        seen = go;
    };
    ui::PointerEventData data;
    a->OnPointerClick(data);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(seen, button) << "the callback gets the relay's own object";
    a->OnPointerDown(data); // an empty slot is ignored
}

} // namespace

// The window's own keys, decided before the game sees any input: Escape pauses and quits on a
// second press, any other press or a click resumes without reaching the game, F12 asks for a
// picture, M mutes and unmutes, F11 and Alt+Return switch fullscreen; numbered screenshot names
// never reuse a file.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "engine/input/WindowControls.h"
#include "tests/support/TempAssets.h"

namespace engine {
namespace {

using Action = WindowControls::Action;
using Kind = InputEvent::Kind;

InputEvent Down(const std::string& key) {
    return {Kind::KeyDown, {}, key};
}
InputEvent Up(const std::string& key) {
    return {Kind::KeyUp, {}, key};
}
// The position is the same for all pointer events, since the cases compare actions and not places.
InputEvent Pointer(Kind kind) {
    return {kind, {100, 100}, {}};
}

// want holds one action per event, in the same order, so both lists of a case have the same
// length. pausedAfter is read once, after the last event.
struct Case {
    const char* name;
    std::vector<InputEvent> events;
    std::vector<Action> want;
    bool pausedAfter;
};

// Each event is answered from what came before it, so the cases are whole sequences. Down("2")
// gives Resume during a pause but Forward in play, and Down("Escape") gives Quit only while the
// pause still stands.
TEST(WindowControlsTest, SequencesOfEventsGiveTheseActions) {
    // A release follows its press: if the window took the press, the release is dropped, otherwise
    // it is forwarded. That is why Up("2") is dropped after "2" resumed, while Up("3") is
    // forwarded even in the pause, so the game is not left with a key held. After PadA resumes,
    // the pointer press that comes before its release is dropped as well, and the press after the
    // release is forwarded. An Alt press counts for Alt+Return even when that same press resumed
    // the game, as the last case shows.
    const Case cases[] = {
        {"play passes everything but the window's keys",
         {Pointer(Kind::PointerMove), Pointer(Kind::PointerDown), Pointer(Kind::PointerUp), Down("1"),
          Up("1"), Down("Space")},
         {Action::Forward, Action::Forward, Action::Forward, Action::Forward, Action::Forward,
          Action::Forward},
         false},
        {"escape twice quits",
         {Down("Escape"), Up("Escape"), Down("Escape")},
         {Action::Pause, Action::Drop, Action::Quit},
         true},
        {"a key resumes and neither its press nor its release reach the game",
         {Down("Escape"), Down("2"), Up("2"), Down("2")},
         {Action::Pause, Action::Resume, Action::Drop, Action::Forward},
         false},
        {"a click resumes and does not fire",
         {Down("Escape"), Pointer(Kind::PointerDown), Pointer(Kind::PointerUp), Pointer(Kind::PointerDown)},
         {Action::Pause, Action::Resume, Action::Drop, Action::Forward},
         false},
        {"the pointer still moves and releases while paused",
         {Pointer(Kind::PointerDown), Down("Escape"), Pointer(Kind::PointerMove), Pointer(Kind::PointerUp),
          Up("3")},
         {Action::Forward, Action::Pause, Action::Forward, Action::Forward, Action::Forward},
         true},
        {"a controller's Start pauses and resumes, and never quits",
         {Down("PadStart"), Up("PadStart"), Down("PadStart"), Up("PadStart"), Down("PadStart")},
         {Action::Pause, Action::Drop, Action::Resume, Action::Drop, Action::Pause},
         true},
        {"a controller's A resumes and neither its press at the reticle nor its release fire",
         {Down("Escape"), Down("PadA"), Pointer(Kind::PointerMove), Pointer(Kind::PointerDown),
          Pointer(Kind::PointerUp), Up("PadA"), Pointer(Kind::PointerDown)},
         {Action::Pause, Action::Resume, Action::Forward, Action::Drop, Action::Drop, Action::Drop,
          Action::Forward},
         false},
        {"escape after a resume pauses again, not quits",
         {Down("Escape"), Down("Return"), Down("Escape")},
         {Action::Pause, Action::Resume, Action::Pause},
         true},
        {"F12 is a picture in play and in the pause, and does not resume",
         {Down("F12"), Up("F12"), Down("Escape"), Down("F12"), Up("F12")},
         {Action::Screenshot, Action::Drop, Action::Pause, Action::Screenshot, Action::Drop},
         true},
        {"M mutes in play and in the pause, never resumes, and its release stays with the window",
         {Down("M"), Up("M"), Down("Escape"), Down("M"), Up("M"), Down("1"), Down("M")},
         {Action::ToggleMute, Action::Drop, Action::Pause, Action::ToggleMute, Action::Drop, Action::Resume,
          Action::ToggleMute},
         false},
        {"F11 and Alt+Return switch fullscreen; Return alone still reaches the game",
         {Down("F11"), Up("F11"), Down("Left Alt"), Down("Return"), Up("Return"), Up("Left Alt"),
          Down("Return"), Down("Escape"), Down("Right Alt"), Down("Return")},
         {Action::ToggleFullscreen, Action::Drop, Action::Forward, Action::ToggleFullscreen, Action::Drop,
          Action::Forward, Action::Forward, Action::Pause, Action::Resume, Action::ToggleFullscreen},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pause, a held Alt and the presses already taken all live in this object, so sharing
        // it would let one case change the next.
        WindowControls controls;
        std::vector<Action> got;
        // Handle gives exactly one action for each event, dropped ones included, which keeps got
        // in step with the events.
        for (const InputEvent& e : c.events)
            got.push_back(controls.Handle(e));
        EXPECT_EQ(got, c.want);
        // The actions alone do not tell this: after Escape twice the last action is Quit, and the
        // controls still count as paused.
        EXPECT_EQ(controls.paused(), c.pausedAfter);
    }
}

TEST(WindowControlsTest, ScreenshotNamesCountUpAndSkipFilesAlreadyThere) {
    testing_support::TempAssets dir; // a throw-away folder
    // Passed by reference and moved past the number just used, so the caller keeps one counter for
    // the run and hands it in each time.
    int counter = 1;
    const auto first = NextScreenshotPath(dir.root(), counter);
    // The call only chooses a name and does not create the file; writing the picture is left to
    // the caller.
    EXPECT_EQ(first.filename(), "screenshot-001.png");
    EXPECT_EQ(counter, 2);
    // Pictures of an earlier run are kept: 002 and 003 exist, so the next is 004.
    for (const char* name : {"screenshot-002.png", "screenshot-003.png"})
        std::ofstream(dir.root() / name) << "x";
    // The counter comes in as 2, finds 002 and 003 taken, and leaves as 5.
    EXPECT_EQ(NextScreenshotPath(dir.root(), counter).filename(), "screenshot-004.png");
    // Nothing was written under 004, so only the advanced counter keeps this call from giving the
    // same name again.
    EXPECT_EQ(NextScreenshotPath(dir.root(), counter).filename(), "screenshot-005.png");
    int fresh = 0; // a counter below one starts at one
    // Only files on disk are skipped. 001 was given out above but never written, so a new counter
    // gets it again.
    EXPECT_EQ(NextScreenshotPath(dir.root(), fresh).filename(), "screenshot-001.png");
}

} // namespace
} // namespace engine

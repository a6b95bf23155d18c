#pragma once
// The settings panel the window shows over the held game: one row per setting (effects volume,
// music volume, sound, fullscreen, UI scale, colour aid, fewer effects, frame time) and "Done".
// Mouse, touch and a controller's reticle press a row's arrows (or its value, which steps it
// on); the keyboard and the controller's d-pad move between rows (Up, Down) and change the one
// in focus (Left, Right); Return, Space or A press it; Escape, B or Start close the panel.
// Every change goes through Settings::Change at once (so it takes effect and is saved).
// No SDL here, so it is tested headless.
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Settings.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class SettingsPanel {
public:
    enum Row {
        EffectsVolume,
        MusicVolume,
        Sound,
        Fullscreen,
        UiScale,
        Aid,
        FewerEffects,
        FrameTime,
        Done,
        kRows
    };

    /// The settings with one row stepped by `dir` (-1 or +1): volumes by 10 within 0..100, the
    /// UI scale through automatic and 75..150 %, the colour aid round its three, switches flipped.
    static Settings Step(const Settings& s, int row, int dir);
    static const char* Label(int row);
    static std::string Value(const Settings& s, int row);

    bool open() const { return open_; }
    /// Opens it, the focus on the first row. `padPressFollows`: the controller's A opened it, and
    /// the press at the reticle that comes with A is not a tap on the panel.
    void Open(bool padPressFollows = false);
    void Close() { open_ = false; }
    int focus() const { return focus_; }

    /// One event while the panel is open (every one is the panel's then); `screen` is the
    /// screen's size in pixels.
    void Handle(const InputEvent& e, Vec2 screen);
    void Draw(std::vector<UiCommand>& out, Vec2 screen) const;

    /// Where things are on a screen of that size: the panel, and per row its "<" and ">" and value.
    struct Layout {
        ui::Rect panel;
        ui::Rect rows[kRows];
        ui::Rect less[kRows];
        ui::Rect more[kRows];
        ui::Rect value[kRows];
        float text = 0.0f; ///< pixel size of the rows' text
    };
    static Layout LayoutFor(Vec2 screen, int uiScale);

private:
    void Press(Vec2 at, Vec2 screen);
    void Change(int row, int dir);
    bool open_ = false;
    int focus_ = 0;
    bool padPress_ = false; // the pointer press that comes with the controller's A is not a tap
};

} // namespace engine

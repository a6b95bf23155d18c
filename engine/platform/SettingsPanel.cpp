/*
 * Runs the settings screen as a list of rows, turning key, pad and pointer events into changes of
 * Settings::Current() and emitting the commands that draw it. Keys move focus_ and act on the
 * focused row, while a pointer press picks its own row; adjustments from either go through Change,
 * which hands the altered copy from Step to Settings::Change. LayoutFor recomputes the geometry
 * for each press and each draw, so the hit areas follow the picture even after the UI scale row
 * has resized the panel. Handle and Draw do nothing while the panel is closed.
 */
#include "engine/platform/SettingsPanel.h"

#include <algorithm>

#include "engine/render/Font.h"

namespace engine {

namespace {

constexpr const char* kLabels[SettingsPanel::kRows] = {"Effects volume", "Music volume", "Sound",
                                                       "Fullscreen",     "UI scale",     "Colour aid",
                                                       "Fewer effects",  "Frame time",   "Done"};

// In percent, with 0 for Auto. Step relies on Auto coming first and the rest rising.
constexpr int kScales[] = {0, 75, 100, 125, 150};

int StepVolume(int v, int dir) {
    // To the next multiple of 10 that way (a volume of 35 steps to 40 or 30).
    const int down = (v / 10) * 10;
    // A volume already on a multiple moves a full step: 40 goes to 50 or 30. The clamp stops the
    // ends from wrapping.
    return std::clamp(dir > 0 ? down + 10 : (down == v ? v - 10 : down), 0, 100);
}

void AddText(std::vector<UiCommand>& out, const std::string& text, float size, Vec2 at, bool centred,
             glm::vec4 color) {
    const auto font = Font::Default();
    UiText t;
    // Without a font the width stays 0, so centred text starts at the point instead of around it.
    const float width = font && centred ? font->MeasureText(text, size) : 0.0f;
    t.position = {at.x - 0.5f * width, at.y - 0.35f * size};
    t.pixelSize = size;
    t.color = color;
    t.text = text;
    t.font = font;
    out.push_back(std::move(t));
}

void AddRect(std::vector<UiCommand>& out, const ui::Rect& r, glm::vec4 color) {
    UiRect u;
    u.min = r.min;
    u.size = r.size();
    u.color = color;
    out.push_back(u);
}

} // namespace

// Changes a copy and leaves the current settings alone. The on/off rows ignore the direction, and
// a row with no case comes back unchanged.
Settings SettingsPanel::Step(const Settings& in, int row, int dir) {
    Settings s = in;
    // Reduced to one step either way, with 0 counting as forward; the colour aid's wrap below
    // needs a step no larger than that.
    dir = dir < 0 ? -1 : 1;
    switch (row) {
    case EffectsVolume:
        s.effectsVolume = StepVolume(s.effectsVolume, dir);
        break;
    case MusicVolume:
        s.musicVolume = StepVolume(s.musicVolume, dir);
        break;
    case Sound:
        s.mute = !s.mute;
        break;
    case Fullscreen:
        s.fullscreen = !s.fullscreen;
        break;
    case UiScale: {
        const int n = static_cast<int>(std::size(kScales));
        const int at = static_cast<int>(std::find(kScales, kScales + n, s.uiScale) - kScales);
        // A scale between the steps (from the file) goes to the nearest step that way.
        int next = at < n ? at + dir : 0;
        if (at == n) {
            // Used when no step lies that way: 200 going up gives 150, and 60 going down gives 75
            // rather than Auto.
            next = dir > 0 ? n - 1 : 1;
            // Starts past Auto, whose 0 is not a size. Going up stops at the first larger step
            // (110 to 125); going down runs on to the last smaller one (110 to 100).
            for (int i = 1; i < n; ++i)
                if (dir > 0 ? kScales[i] > s.uiScale : kScales[i] < s.uiScale) {
                    next = i;
                    if (dir > 0)
                        break;
                }
        }
        // The scale stops at its ends: Auto stays Auto going left, and 150 stays going right.
        s.uiScale = kScales[std::clamp(next, 0, n - 1)];
        break;
    }
    case Aid:
        // This row wraps round. The + 3 keeps the remainder from being negative: 0 going left is
        // (0 - 1 + 3) % 3 = 2.
        s.colourAid = static_cast<ColourAid>((static_cast<int>(s.colourAid) + dir + 3) % 3);
        break;
    case FewerEffects:
        s.fewerEffects = !s.fewerEffects;
        break;
    case FrameTime:
        s.frameTime = !s.frameTime;
        break;
    default:
        break;
    }
    return s;
}

const char* SettingsPanel::Label(int row) {
    return row >= 0 && row < kRows ? kLabels[row] : "";
}

std::string SettingsPanel::Value(const Settings& s, int row) {
    auto onOff = [](bool on) { return std::string(on ? "On" : "Off"); };
    switch (row) {
    case EffectsVolume:
        return std::to_string(s.effectsVolume) + " %";
    case MusicVolume:
        return std::to_string(s.musicVolume) + " %";
    case Sound:
        return s.mute ? "Muted" : "On";
    case Fullscreen:
        return onOff(s.fullscreen);
    case UiScale:
        return s.uiScale == 0 ? "Auto" : std::to_string(s.uiScale) + " %";
    case Aid:
        return s.colourAid == ColourAid::Off      ? "Off"
               : s.colourAid == ColourAid::Shapes ? "Shapes"
                                                  : "Shapes + contrast";
    case FewerEffects:
        return onOff(s.fewerEffects);
    case FrameTime:
        return onOff(s.frameTime);
    default:
        return "";
    }
}

void SettingsPanel::Open(bool padPressFollows) {
    open_ = true;
    focus_ = 0;
    // Set when the press that opened the panel will also arrive as a pointer press, which Handle
    // then ignores until the pointer is released.
    padPress_ = padPressFollows;
}

SettingsPanel::Layout SettingsPanel::LayoutFor(Vec2 screen, int uiScale) {
    // The panel is 560 x 600 at scale 1: as large as the window's height (720 high) or width
    // (560 wide) allows, times the UI scale, never more than fits.
    const float fit = std::min(screen.y / 640.0f, screen.x / 580.0f);
    // At 1280 x 720 and 150 % the wish is 1.5, but fit is 720 / 640 = 1.125 and wins.
    const float s = std::min(
        std::min(screen.y / 720.0f, screen.x / 560.0f) * (uiScale > 0 ? uiScale / 100.0f : 1.0f), fit);
    Layout l;
    const float rowH = 54.0f * s, pad = 20.0f * s, w = 560.0f * s;
    // The extra row is the room for the title.
    const float h = rowH * (kRows + 1) + 2.0f * pad;
    l.panel.min = (screen - Vec2(w, h)) * 0.5f;
    l.panel.max = l.panel.min + Vec2(w, h);
    l.text = 26.0f * s;
    const float btn = rowH * 0.8f;
    for (int i = 0; i < kRows; ++i) {
        // y grows upwards, so rows are laid down from the panel's top edge, the first one a row
        // height lower to clear the title.
        const float top = l.panel.max.y - pad - rowH * static_cast<float>(i + 1);
        ui::Rect row{{l.panel.min.x + pad, top - rowH + 0.1f * rowH},
                     {l.panel.max.x - pad, top - 0.1f * rowH}};
        l.rows[i] = row;
        if (i == Done) {
            // Done has one wide button and no arrows; its less and more are not set here, so
            // callers must handle Done before reading them.
            l.value[i] = {{row.center().x - 2.0f * btn, row.min.y}, {row.center().x + 2.0f * btn, row.max.y}};
            continue;
        }
        const float mid = row.min.x + 0.44f * row.width();
        l.less[i] = {{mid, row.center().y - 0.5f * btn}, {mid + btn, row.center().y + 0.5f * btn}};
        l.more[i] = {{row.max.x - btn, row.center().y - 0.5f * btn},
                     {row.max.x, row.center().y + 0.5f * btn}};
        l.value[i] = {{l.less[i].max.x, row.min.y}, {l.more[i].min.x, row.max.y}};
    }
    return l;
}

void SettingsPanel::Change(int row, int dir) {
    if (row == Done) {
        Close();
        return;
    }
    const Settings next = Step(Settings::Current(), row, dir);
    // A step that changes nothing, such as volume 100 going up, does not reach Settings::Change.
    if (!(next == Settings::Current()))
        Settings::Change(next);
}

void SettingsPanel::Press(Vec2 at, Vec2 screen) {
    // Must use the same screen size and scale as Draw, or presses would land beside the buttons
    // shown.
    const Layout l = LayoutFor(screen, Settings::Current().uiScale);
    for (int i = 0; i < kRows; ++i) {
        if (!l.rows[i].Contains(at))
            continue;
        // The focus moves even when the press hits the label and changes nothing.
        focus_ = i;
        if (i == Done) {
            if (l.value[i].Contains(at))
                Close();
        } else if (l.less[i].Contains(at)) {
            Change(i, -1);
        } else if (l.more[i].Contains(at) || l.value[i].Contains(at)) {
            Change(i, +1);
        }
        return;
    }
}

void SettingsPanel::Handle(const InputEvent& e, Vec2 screen) {
    if (!open_)
        return;
    using Kind = InputEvent::Kind;
    switch (e.kind) {
    case Kind::KeyDown: {
        const std::string& k = e.key;
        if (k == "Up" || k == "PadUp") {
            // Adding kRows - 1 steps back without going negative, so row 0 wraps to the last row.
            focus_ = (focus_ + kRows - 1) % kRows;
        } else if (k == "Down" || k == "PadDown") {
            focus_ = (focus_ + 1) % kRows;
        } else if (k == "Left" || k == "PadLeft" || k == "PadLB") {
            // Change closes the panel on Done whatever the direction, so the sideways keys must
            // not pass it on.
            if (focus_ != Done)
                Change(focus_, -1);
        } else if (k == "Right" || k == "PadRight" || k == "PadRB") {
            if (focus_ != Done)
                Change(focus_, +1);
        } else if (k == "Return" || k == "Space" || k == "PadA") {
            // The pad's A also comes as a pointer press; without this flag one press would act
            // twice. Return and Space clear it.
            padPress_ = k == "PadA";
            Change(focus_, +1);
        } else if (k == "Escape" || k == "PadB" || k == "PadStart") {
            Close();
        }
        break;
    }
    case Kind::PointerDown:
        if (padPress_)
            break; // the A press itself was the confirm
        Press(e.pos, screen);
        break;
    case Kind::PointerUp:
        padPress_ = false;
        break;
    default:
        break;
    }
}

void SettingsPanel::Draw(std::vector<UiCommand>& out, Vec2 screen) const {
    if (!open_)
        return;
    const Settings& s = Settings::Current();
    const Layout l = LayoutFor(screen, s.uiScale);
    const glm::vec4 white(1.0f), soft(0.85f, 0.87f, 0.9f, 1.0f);
    AddRect(out, {{0.0f, 0.0f}, screen}, {0.0f, 0.0f, 0.0f, 0.35f});
    AddRect(out, l.panel, {0.08f, 0.09f, 0.12f, 0.94f});
    // LayoutFor trims a tenth of the row height from the top and bottom of each row, so dividing
    // by 0.8 gives the full height back.
    const float rowH = l.rows[0].height() / 0.8f;
    AddText(out, "Settings", l.text * 1.3f, {l.panel.center().x, l.panel.max.y - 0.9f * rowH}, true, white);
    for (int i = 0; i < kRows; ++i) {
        const ui::Rect& row = l.rows[i];
        if (i == focus_)
            AddRect(out, row, {0.25f, 0.45f, 0.85f, 0.55f});
        if (i == Done) {
            AddRect(out, l.value[i], {0.2f, 0.22f, 0.28f, 1.0f});
            AddText(out, Label(i), l.text, l.value[i].center(), true, white);
            continue;
        }
        AddText(out, Label(i), l.text, {row.min.x + 0.3f * l.text, row.center().y}, false, soft);
        for (const ui::Rect* b : {&l.less[i], &l.more[i]})
            AddRect(out, *b, {0.22f, 0.24f, 0.3f, 1.0f});
        AddText(out, "<", l.text, l.less[i].center(), true, white);
        AddText(out, ">", l.text, l.more[i].center(), true, white);
        // A long value shrinks to fit between its arrows.
        const std::string value = Value(s, i);
        const auto font = Font::Default();
        const float width = font ? font->MeasureText(value, l.text) : 0.0f;
        const float room = l.value[i].width() * 0.92f;
        // Text width grows with its size, so a value 200 wide in a room of 160 is drawn at 0.8 of
        // the normal size.
        AddText(out, value, width > room ? l.text * room / width : l.text, l.value[i].center(), true, white);
    }
}

} // namespace engine

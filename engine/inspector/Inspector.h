#pragma once
// The in-game inspector, drawn with Dear ImGui over the game in the window: the scene tree of every
// loaded scene (filtered by name or tag, inactive objects greyed), the selected object's pose and
// its components' fields (edited in place through FieldModel), pause, one-frame step and time
// scale, picking by a click in the view (Picking), a plot of the last frame times (FrameTimes)
// and the log. F1 opens and closes it.
//
// Closed, it costs a key test per event: ImGui is set up the first time it opens. Events it uses
// (F1, clicks and keys over its windows, a pick) never reach the game.
#include "engine/inspector/FrameTimes.h"
#include "engine/object/GameObject.h"
#include "engine/platform/WindowOverlay.h"

#include <string>
#include <vector>

namespace engine::inspector {

/// Makes every window loop from now on carry an inspector; `open` starts it open.
void Install(bool open);

/// Where the inspector's three windows go at first, in pixels from the top-left, and the size of
/// its text and widgets (1: ImGui's own, at 1280x720 and below). Side by side in a landscape
/// window, stacked in a portrait one; never overlapping, always inside the screen.
struct InspectorLayout {
    struct Box {
        Vec2 pos{0.0f};
        Vec2 size{0.0f};
    };
    Box scene, object, frames;
    float scale = 1.0f;
};
InspectorLayout LayOutInspector(Vec2 screen);

class Inspector : public WindowOverlay {
public:
    Inspector(Window& window, World& world, bool open);
    ~Inspector() override;
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    bool OnEvent(const SDL_Event& event) override;
    float FrameDelta(float dt) override;
    void BeforeFrame() override;
    void AfterFrame() override;
    void Draw() override;
    bool Showing() const override { return open_; }

    bool open() const { return open_; }
    void SetOpen(bool open);
    GameObject selected() const { return selected_; }
    /// Selects an object (a null handle clears) and opens the tree down to it.
    void Select(GameObject go);

    /// The game holds while paused; Step lets one frame of 1/60 s through.
    bool paused = false;
    /// Game seconds per real second while not paused.
    float timeScale = 1.0f;
    /// A left click in the view (not on the inspector's windows) selects what is under it.
    bool pickWithClick = true;
    void Step() { stepPending_ = true; }

    /// The field paths the last drawn frame showed for the selected object, as "Type.path".
    const std::vector<std::string>& shownFields() const { return shownFields_; }

private:
    void EnsureImGui();
    void DrawToolbar();
    void DrawTree();
    void DrawNode(Transform t);
    void DrawSelected();
    void DrawComponents();
    void DrawFrameTimes();
    void DrawLog();
    bool PickAt(int windowX, int windowY);

    Window& window_;
    World& world_;
    bool open_ = false;
    bool imguiReady_ = false;
    void* context_ = nullptr; // ImGuiContext*, owned: destroyed with the inspector
    GameObject selected_;
    bool revealSelection_ = false;
    bool stepPending_ = false;
    bool swallowMouseUp_ = false;
    std::string filter_;
    FrameTimes times_;
    bool logFollow_ = true;
    std::vector<std::string> shownFields_;
    float styleScale_ = 1.0f;
};

} // namespace engine::inspector

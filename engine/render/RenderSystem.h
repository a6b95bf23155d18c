#pragma once
// Frame step 7: gathers the scene's cameras, light and renderers into a render list and draws it.
// In headless runs no renderer is attached and nothing is gathered or drawn (no GL at all).
//
// Screen-space commands come from UI drawers: callbacks that append them over the scene, called
// only when a frame is drawn. The UI widgets of engine/ui are the first drawer (kWidgetsOrder);
// overlays go on top.
#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/math/Math.h"
#include "engine/object/WorldSystem.h"
#include "engine/render/RedrawGate.h"
#include "engine/render/RenderList.h"

namespace engine {

class Camera;
class Light;
class Material;
class MeshRenderer;
class Renderer;
class Scenery;

class RenderSystem : public WorldSystem {
public:
    /// The current World's render system (null without a current World).
    static RenderSystem* Current();

    /// Where frames go: set by the window runner (and picture tests); null detaches.
    static void AttachRenderer(Renderer* renderer);
    static Renderer* AttachedRenderer();

    using UiDrawer = std::function<void(std::vector<UiCommand>& out, Vec2 screenSize)>;
    /// Adds a UI drawer; drawers run in ascending `order`, later ones on top. Returns a token.
    int AddUiDrawer(UiDrawer drawer, int order = 0);
    /// The order of the UI widgets' drawer: below every other.
    static constexpr int kWidgetsOrder = std::numeric_limits<int>::min();
    void RemoveUiDrawer(int token);

    /// Fills `out` from the scene for a screen of `screenSize` pixels (no GL; tests use it).
    void Gather(RenderList& out, Vec2 screenSize);
    /// The list drawn last (empty in headless runs).
    const RenderList& LastList() const { return keptByGate_ ? gate_.last() : list_; }

    void OnRender() override;

    /// Frames that would show the same picture as the last one drawn are not drawn (see
    /// RedrawGate); the window loop turns this on and presents only frames that were drawn.
    void SetSkipUnchanged(bool skip) { skipUnchanged_ = skip; }
    /// The next frame is drawn whatever it shows (the window was uncovered, a picture is taken).
    void InvalidateFrame() { gate_.Invalidate(); }
    /// Draws `list` at `screenSize` unless skipping and it shows the last picture drawn.
    void Present(const RenderList& list, Vec2 screenSize);
    /// Whether anything was drawn since the last call.
    bool TakeDrawn() { return std::exchange(drawn_, false); }

    // Registration by the components themselves (enabled and active ones only).
    void Register(Camera* c);
    void Unregister(Camera* c);
    void Register(Light* l);
    void Unregister(Light* l);
    void Register(Scenery* s);
    void Unregister(Scenery* s);
    void Register(MeshRenderer* r);
    void Unregister(MeshRenderer* r);
    const std::vector<ComponentId>& cameras() const { return cameras_; }

private:
    std::vector<ComponentId> cameras_, lights_, sceneries_;
    std::vector<ComponentId> renderers_;
    struct Drawer {
        int token, order;
        UiDrawer fn;
    };
    std::vector<Drawer> drawers_;
    int nextToken_ = 1;
    RenderList list_;
    struct BallColour {
        Color colour;      // as drawn: the colour aid's colour and shape, where it marks it
        bool plain = true; // no texture: an impostor can draw it
    };
    std::unordered_map<const Material*, BallColour> ballColours_; // Gather's, for one frame
    RedrawGate gate_;
    bool skipUnchanged_ = false;
    bool drawn_ = false;
    bool keptByGate_ = false; // the gate holds the list drawn last (list_ is the one gathered)
};

} // namespace engine

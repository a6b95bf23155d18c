/*
 * Draws a debugging overlay on the game window: the scene tree, the selected object with its
 * editable fields, and a frame-time graph with the log. Install registers the factory that makes
 * an Inspector for a window. FrameDelta sets how far the game advances, BeforeFrame and AfterFrame
 * time the frame, and Draw builds and renders the panels, while OnEvent offers input to the panels
 * first and can turn a click in the view into a pick. The selection ties the parts together: the
 * tree, picks and the parent button set it, and the object panel reads it anew at each drawing.
 */
#include "engine/inspector/Inspector.h"

#include "engine/headless/Dump.h"
#include "engine/inspector/FieldModel.h"
#include "engine/inspector/Picking.h"
#include "engine/object/Component.h"
#include "engine/object/World.h"
#include "engine/platform/Window.h"
#include "engine/services/Log.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_stdlib.h>
#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <cctype>
#include <deque>

namespace engine::inspector {

namespace {

// What one press of Step advances the paused game by, whatever the real frame took and whatever
// the time scale is.
constexpr float kStep = 1.0f / 60.0f;
constexpr size_t kLogLines = 400;
const ImVec4 kGrey(0.55f, 0.55f, 0.55f, 1.0f);
const ImU32 kSimulationColour = IM_COL32(90, 160, 240, 255);
const ImU32 kAnimationColour = IM_COL32(240, 190, 70, 255);
const ImU32 kRenderingColour = IM_COL32(120, 210, 120, 255);

// Read when an overlay is made, so Install must set it before that.
bool g_openAtStart = false;

struct LogEntry {
    LogLevel level;
    std::string text;
};
// What the log view shows: every line from the inspector's first opening (or from start-up with
// --inspector) on, the newest kLogLines.
std::deque<LogEntry> g_log;
// Guards against a second listener, which would show each line twice. The listener touches only
// globals, so it does not depend on any Inspector staying alive.
bool g_logging = false;

void StartLogView() {
    if (g_logging) {
        return;
    }
    g_logging = true;
    Log::AddListener([](LogLevel level, std::string_view text) {
        g_log.push_back({level, std::string(text)});
        if (g_log.size() > kLogLines) {
            g_log.pop_front();
        }
    });
}

std::unique_ptr<WindowOverlay> MakeInspector(Window& window, World& world) {
    return std::make_unique<Inspector>(window, world, g_openAtStart);
}

bool ContainsNoCase(std::string_view hay, std::string_view needle) {
    // The casts matter: std::tolower is undefined for the negative values that a plain char can
    // hold, as the bytes of non-ASCII names may.
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != hay.end();
}

bool IsMouseEvent(Uint32 type) {
    return type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP ||
           type == SDL_MOUSEWHEEL;
}

bool IsKeyEvent(Uint32 type) {
    return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_TEXTINPUT;
}

} // namespace

void Install(bool open) {
    g_openAtStart = open;
    // Starts collecting now and not with the first window, so that lines logged in between are
    // kept too.
    if (open) {
        StartLogView();
    }
    SetWindowOverlayFactory(&MakeInspector);
}

Inspector::Inspector(Window& window, World& world, bool open) : window_(window), world_(world) {
    SetOpen(open);
}

Inspector::~Inspector() {
    // If nothing was ever drawn there is nothing to release. Otherwise the context is made current
    // first, because the backends shut down through the current one, and it is destroyed only
    // after them.
    if (imguiReady_) {
        ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(static_cast<ImGuiContext*>(context_));
    }
}

// Creates the ImGui context at the first drawing, so an inspector that is never opened makes none;
// later calls only make the context current again.
void Inspector::EnsureImGui() {
    if (imguiReady_) {
        ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
        return;
    }
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // no imgui.ini left in the working folder
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 4.0f;
    ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w = 0.92f;
    // The new style has its unscaled sizes; Draw measures its rescaling from this value.
    styleScale_ = 1.0f;
    ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(window_.nativeWindow()), window_.glContext());
    ImGui_ImplOpenGL3_Init("#version 330 core");
    imguiReady_ = true;
}

// For 1280 x 720 the scale is 1 and the gap 8: the tree gets 340 x 704 and the right column is 400
// wide, the object 431.52 high and the frames 264.48 below it, ending 8 above the bottom edge. On
// narrower screens the 0.45 and 0.55 shares take over and keep the two columns from overlapping.
InspectorLayout LayOutInspector(Vec2 screen) {
    InspectorLayout l;
    screen = glm::max(screen, Vec2(1.0f));
    // ImGui's default font reads well at 720 lines; a taller screen gets it larger, never smaller.
    l.scale = std::max(1.0f, std::min(screen.x, screen.y) / 720.0f);
    const float gap = 8.0f * l.scale;
    if (screen.x >= screen.y) {
        // The tree on the left, the object and the frames stacked on the right, the game between.
        const float treeW = std::min(340.0f * l.scale, (screen.x - 3 * gap) * 0.45f);
        const float sideW = std::min(400.0f * l.scale, (screen.x - 3 * gap) * 0.55f);
        const float h = screen.y - 2 * gap;
        l.scene = {{gap, gap}, {treeW, h}};
        l.object = {{screen.x - gap - sideW, gap}, {sideW, (h - gap) * 0.62f}};
        l.frames = {{screen.x - gap - sideW, gap + l.object.size.y + gap},
                    {sideW, h - gap - l.object.size.y}};
    } else {
        // Portrait: full-width bands, the tree on top, the object, then the frames.
        const float w = screen.x - 2 * gap;
        const float h = screen.y - 4 * gap;
        // The shares 0.36, 0.38 and 0.26 add up to the whole height left after four gaps, so the
        // last band ends one gap above the bottom edge.
        l.scene = {{gap, gap}, {w, h * 0.36f}};
        l.object = {{gap, 2 * gap + l.scene.size.y}, {w, h * 0.38f}};
        l.frames = {{gap, 3 * gap + l.scene.size.y + l.object.size.y}, {w, h * 0.26f}};
    }
    return l;
}

void Inspector::SetOpen(bool open) {
    open_ = open;
    if (open) {
        StartLogView();
    }
}

// The flag asks the next drawn tree to open the way to the object and scroll to it. An empty
// object clears the selection.
void Inspector::Select(GameObject go) {
    selected_ = go;
    revealSelection_ = true;
}

bool Inspector::OnEvent(const SDL_Event& e) {
    // Checked before anything else, so that F1 works while the inspector is closed. Its release is
    // taken as well, and key repeats do not toggle again while it is held.
    if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.keysym.sym == SDLK_F1) {
        if (e.type == SDL_KEYDOWN && e.key.repeat == 0) {
            SetOpen(!open_);
        }
        return true;
    }
    // ImGui exists only from the first Draw on; until then events pass by even if the inspector is
    // open.
    if (!open_ || !imguiReady_) {
        return false;
    }
    ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
    ImGui_ImplSDL2_ProcessEvent(&e);
    const ImGuiIO& io = ImGui::GetIO();
    if (IsMouseEvent(e.type)) {
        // This release belongs to a press the inspector took, so it is taken too, even if the
        // pointer has left the panel since; otherwise the game would see a release without its
        // press.
        if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT && swallowMouseUp_) {
            swallowMouseUp_ = false;
            return true;
        }
        // Motion is let through even over a panel, so the game can keep following the pointer;
        // presses, releases and the wheel stop here.
        if (io.WantCaptureMouse && e.type != SDL_MOUSEMOTION) {
            swallowMouseUp_ = e.type == SDL_MOUSEBUTTONDOWN;
            return true;
        }
        // Reached only when the panels do not want the mouse. With picking on, the left click
        // selects and the game gets neither the press nor the release.
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT && pickWithClick) {
            PickAt(e.button.x, e.button.y);
            swallowMouseUp_ = true;
            return true;
        }
        return false;
    }
    if (IsKeyEvent(e.type)) {
        // While a panel has the keyboard, for instance with a text field being edited, typing must
        // not steer the game as well.
        return io.WantCaptureKeyboard || io.WantTextInput;
    }
    return false;
}

bool Inspector::PickAt(int windowX, int windowY) {
    // SDL gives window points from the top-left; the engine's screen is drawable pixels from the
    // bottom-left.
    const glm::ivec2 size = window_.Size();
    const glm::ivec2 drawable = window_.DrawableSize();
    // With a window of 800 x 600 and a drawable of 1600 x 1200 both ratios are 2, so the window
    // point (10, 20) becomes (20, 1200 - 1 - 40), which is (20, 1159). A window size of zero gives
    // a ratio of 1 instead of a division by zero.
    const float sx = size.x > 0 ? static_cast<float>(drawable.x) / static_cast<float>(size.x) : 1.0f;
    const float sy = size.y > 0 ? static_cast<float>(drawable.y) / static_cast<float>(size.y) : 1.0f;
    const Vec2 screen(static_cast<float>(windowX) * sx,
                      static_cast<float>(drawable.y) - 1.0f - static_cast<float>(windowY) * sy);
    const GameObject hit = Pick(screen);
    // A miss is selected as well, which clears the selection.
    Select(hit);
    return static_cast<bool>(hit);
}

// Turns the real frame time into the game's. While the inspector is closed time runs unchanged,
// whatever pause and scale were left set. While paused a frame gets 0, except that a pending step
// gives kStep once. Otherwise the scale applies: 0.02 s at a scale of 0.5 gives 0.01 s.
float Inspector::FrameDelta(float dt) {
    if (!open_) {
        return dt;
    }
    if (paused) {
        if (stepPending_) {
            stepPending_ = false;
            return kStep;
        }
        return 0.0f;
    }
    return dt * timeScale;
}

void Inspector::BeforeFrame() {
    if (open_) {
        times_.Begin();
    }
}

void Inspector::AfterFrame() {
    if (open_) {
        times_.End();
    }
}

void Inspector::Draw() {
    if (!open_) {
        return;
    }
    EnsureImGui();
    // Both backends start their frame before ImGui::NewFrame, which works from the display size
    // and input they have set.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const InspectorLayout layout = LayOutInspector(Vec2(display.x, display.y));
    // ScaleAllSizes multiplies the sizes as they stand, so it gets the ratio to the last scale:
    // going from 1 to 1.5 multiplies by 1.5, then from 1.5 to 2 by 1.333. The font scale is
    // absolute and is simply set.
    if (layout.scale != styleScale_) {
        ImGui::GetStyle().ScaleAllSizes(layout.scale / styleScale_);
        ImGui::GetIO().FontGlobalScale = layout.scale;
        styleScale_ = layout.scale;
    }
    const auto place = [](const InspectorLayout::Box& b) {
        // Applies at a window's first appearance only, so the user can move and resize it
        // afterwards; a later change of screen size does not lay the panels out again.
        ImGui::SetNextWindowPos(ImVec2(b.pos.x, b.pos.y), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(b.size.x, b.size.y), ImGuiCond_FirstUseEver);
    };

    place(layout.scene);
    if (ImGui::Begin("Scene")) {
        DrawToolbar();
        ImGui::Separator();
        DrawTree();
    }
    // End is due whatever Begin returned; a collapsed window only skips the content.
    ImGui::End();

    place(layout.object);
    // Cleared even if the window turns out to be collapsed, so the list names only fields of this
    // drawing; DrawComponents fills it.
    shownFields_.clear();
    if (ImGui::Begin("Object")) {
        DrawSelected();
    }
    ImGui::End();

    place(layout.frames);
    if (ImGui::Begin("Frames and log")) {
        DrawFrameTimes();
        ImGui::Separator();
        DrawLog();
    }
    ImGui::End();

    ImGui::Render();
    const glm::ivec2 drawable = window_.DrawableSize();
    glViewport(0, 0, drawable.x, drawable.y);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void Inspector::DrawToolbar() {
    if (ImGui::Button(paused ? "Play" : "Pause")) {
        paused = !paused;
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(!paused);
    if (ImGui::Button("Step")) {
        Step();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::SetNextItemWidth(110);
    ImGui::SliderFloat("time scale", &timeScale, 0.05f, 4.0f, "%.2fx", ImGuiSliderFlags_Logarithmic);
    ImGui::Checkbox("pick with a click", &pickWithClick);
    ImGui::SameLine();
    ImGui::TextDisabled("t %.2f s, frame %lld", world_.time(), world_.frameCount());
}

void Inspector::DrawTree() {
    ImGui::SetNextItemWidth(-1);
    ImGui::InputTextWithHint("##filter", "filter by name or tag", &filter_);
    // Deep skeletons: a narrow indent, and a sideways scroll that follows the selection.
    ImGui::BeginChild("tree", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::PushStyleVar(ImGuiStyleVar_IndentSpacing, 9.0f);
    for (const SceneInfo& scene : world_.scenes()) {
        // ImGui hides what follows "##" but uses it for the id, so two scenes with the same name
        // keep separate nodes.
        const std::string label = (scene.name.empty() ? std::string("(scene)") : scene.name) + "##scene" +
                                  std::to_string(scene.handle);
        if (!filter_.empty()) {
            // A flat list of the matches, each with its path.
            std::vector<Transform> stack;
            // The roots here and the children below go on the stack in reverse, so popping gives
            // parents before children and siblings in their own order. With roots A and B, the
            // whole subtree of A comes out before B.
            for (auto it = scene.roots.rbegin(); it != scene.roots.rend(); ++it) {
                stack.emplace_back(*it);
            }
            while (!stack.empty()) {
                const Transform t = stack.back();
                stack.pop_back();
                if (!t) {
                    continue;
                }
                const GameObject go = t.gameObject();
                if (ContainsNoCase(go.name(), filter_) || ContainsNoCase(go.tag(), filter_)) {
                    if (!go.activeInHierarchy()) {
                        ImGui::PushStyleColor(ImGuiCol_Text, kGrey);
                    }
                    // Names and paths may repeat, so the object's index keeps the row's id apart
                    // from the others.
                    ImGui::PushID(static_cast<int>(go.id().index));
                    if (ImGui::Selectable(NodePath(go.id()).c_str(), go == selected_)) {
                        Select(go);
                    }
                    ImGui::PopID();
                    if (!go.activeInHierarchy()) {
                        ImGui::PopStyleColor();
                    }
                }
                const std::vector<Transform> children = t.children();
                stack.insert(stack.end(), children.rbegin(), children.rend());
            }
            continue;
        }
        ImGui::SetNextItemOpen(true, ImGuiCond_FirstUseEver);
        if (ImGui::TreeNode(label.c_str())) {
            for (ObjectId root : scene.roots) {
                DrawNode(Transform(root));
            }
            ImGui::TreePop();
        }
    }
    ImGui::PopStyleVar();
    ImGui::EndChild();
    // One drawing uses up the request; left set, it would pull the scroll back and reopen closed
    // nodes every frame. While the window is collapsed this is not reached, and the request waits.
    revealSelection_ = false;
}

void Inspector::DrawNode(Transform t) {
    if (!t) {
        return;
    }
    const GameObject go = t.gameObject();
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (go == selected_) {
        flags |= ImGuiTreeNodeFlags_Selected;
    }
    const int childCount = t.childCount();
    if (childCount == 0) {
        flags |= ImGuiTreeNodeFlags_Leaf;
    }
    // Opens the ancestors of the selection but not the selected node itself. Parents are drawn
    // before their children, so a single pass opens the whole way down.
    if (revealSelection_ && selected_ && selected_ != go && selected_.transform().IsChildOf(t)) {
        ImGui::SetNextItemOpen(true);
    }
    const bool inactive = !go.activeInHierarchy();
    if (inactive) {
        ImGui::PushStyleColor(ImGuiCol_Text, kGrey);
    }
    ImGui::PushID(static_cast<int>(go.id().index));
    const bool openNode = ImGui::TreeNodeEx(go.name().c_str(), flags);
    if (revealSelection_ && go == selected_) {
        ImGui::SetScrollHereY();
        ImGui::SetScrollHereX(0.2f);
    }
    // A click on the arrow only opens or closes the node. Other clicks select it directly, without
    // the reveal of Select, because the row is already in sight.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) {
        selected_ = go;
    }
    ImGui::PopID();
    if (inactive) {
        ImGui::PopStyleColor();
    }
    // A leaf counts as open too and has pushed a level, so TreePop is due even without children.
    if (openNode) {
        for (Transform c : t.children()) {
            DrawNode(c);
        }
        ImGui::TreePop();
    }
}

void Inspector::DrawSelected() {
    if (!selected_) {
        // A selection whose object was destroyed keeps its nonzero index, which tells it apart
        // from no selection at all.
        ImGui::TextDisabled(selected_.id().index != 0
                                ? "the selected object no longer exists"
                                : "select an object in the tree, or click one in the view");
        return;
    }
    const GameObject go = selected_;
    bool active = go.activeSelf();
    if (ImGui::Checkbox("##active", &active)) {
        go.SetActive(active);
    }
    ImGui::SameLine();
    ImGui::TextUnformatted(go.name().c_str());
    // A pick lands on a ball or a part; its parents lead to the enemy or the panel.
    if (const Transform parent = go.transform().parent()) {
        ImGui::SameLine();
        if (ImGui::SmallButton("select parent")) {
            Select(parent.gameObject());
            // Stops here because DrawComponents reads `selected_`, which is now the parent: going
            // on would show one object's pose above another's components.
            return;
        }
    }
    ImGui::TextDisabled("%s", NodePath(go.id()).c_str());
    ImGui::TextDisabled("tag %s, layer %d%s", go.tag().c_str(), go.layer(),
                        go.activeInHierarchy() ? "" : ", inactive in the hierarchy");
    const Transform t = go.transform();
    if (ImGui::CollapsingHeader("Pose", ImGuiTreeNodeFlags_DefaultOpen)) {
        Vec3 p = t.localPosition();
        if (ImGui::DragFloat3("local position", &p.x, 0.01f)) {
            t.SetLocalPosition(p);
        }
        // As with the other pose values, the widget edits a copy that is written back only on a
        // change. Written every frame, the rotation would keep going through Euler angles and
        // could drift.
        Vec3 r = t.localEulerAngles();
        if (ImGui::DragFloat3("local rotation", &r.x, 0.5f)) {
            t.SetLocalEulerAngles(r);
        }
        Vec3 s = t.localScale();
        if (ImGui::DragFloat3("local scale", &s.x, 0.01f)) {
            t.SetLocalScale(s);
        }
        const Vec3 wp = t.position();
        const Vec3 wr = t.eulerAngles();
        ImGui::TextDisabled("world position %.3f, %.3f, %.3f", wp.x, wp.y, wp.z);
        ImGui::TextDisabled("world rotation %.1f, %.1f, %.1f", wr.x, wr.y, wr.z);
    }
    DrawComponents();
}

void Inspector::DrawComponents() {
    // The list is read anew each frame; a component destroyed by an edit is gone next frame.
    const std::vector<Component*> components = selected_.AllComponents();
    for (size_t ci = 0; ci < components.size(); ++ci) {
        Component& c = *components[ci];
        const std::string type(c.TypeName());
        // The place in the list serves as the id, so two components of the same type do not share
        // their widgets' state.
        ImGui::PushID(static_cast<int>(ci));
        bool enabled = c.enabled();
        if (ImGui::Checkbox("##enabled", &enabled)) {
            c.SetEnabled(enabled);
        }
        ImGui::SameLine();
        if (!ImGui::CollapsingHeader(type.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            ImGui::PopID();
            continue;
        }
        // A snapshot: after an edit the remaining rows still show the values read here, until the
        // next drawing lists the fields again.
        const std::vector<FieldRow> rows = ListFields(c);
        int hiddenBelow = -1; // rows deeper than this belong to a closed list or struct
        for (const FieldRow& row : rows) {
            // A closed list at depth 0 sets `hiddenBelow` to 0, so rows at depth 1 and 2 are
            // skipped; the next row at depth 0 ends the skipping and is drawn.
            if (hiddenBelow >= 0 && row.depth > hiddenBelow) {
                continue;
            }
            hiddenBelow = -1;
            shownFields_.push_back(type + "." + row.path);
            ImGui::PushID(row.path.c_str());
            if (row.depth > 0) {
                ImGui::Indent(12.0f * static_cast<float>(row.depth));
            }
            const char* label = row.label.c_str();
            ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * 0.6f);
            // The widgets edit this copy; the component changes only through SetField below, which
            // also tells it about the edit.
            FieldValue v = row.value;
            bool changed = false;
            switch (row.kind) {
            case FieldKind::Bool:
                changed = ImGui::Checkbox(label, &std::get<bool>(v));
                break;
            case FieldKind::Int:
                changed = ImGui::DragInt(label, &std::get<int>(v));
                break;
            case FieldKind::Float:
                changed = ImGui::DragFloat(label, &std::get<float>(v), 0.01f);
                break;
            case FieldKind::Text:
                changed = ImGui::InputText(label, &std::get<std::string>(v));
                break;
            case FieldKind::Vec2:
                changed = ImGui::DragFloat2(label, &std::get<Vec2>(v).x, 0.01f);
                break;
            case FieldKind::Vec3:
                changed = ImGui::DragFloat3(label, &std::get<Vec3>(v).x, 0.01f);
                break;
            case FieldKind::Rotation:
                changed = ImGui::DragFloat3(label, &std::get<Vec3>(v).x, 0.5f);
                break;
            case FieldKind::Vec4:
                changed = IsColour(row) ? ImGui::ColorEdit4(label, &std::get<Vec4>(v).x)
                                        : ImGui::DragFloat4(label, &std::get<Vec4>(v).x, 0.01f);
                break;
            case FieldKind::Enum: {
                // Refers into `v`, so the entry chosen in the combo is what SetField receives.
                int& i = std::get<int>(v);
                if (row.enumNames.empty()) {
                    changed = ImGui::DragInt(label, &i);
                } else if (ImGui::BeginCombo(label, FieldText(row).c_str())) {
                    for (size_t n = 0; n < row.enumNames.size(); ++n) {
                        // A value without a name cannot be chosen, though one that is already set
                        // still shows as its number through FieldText.
                        if (row.enumNames[n].empty()) {
                            continue;
                        }
                        if (ImGui::Selectable(row.enumNames[n].c_str(), static_cast<size_t>(i) == n)) {
                            i = static_cast<int>(n);
                            changed = true;
                        }
                    }
                    ImGui::EndCombo();
                }
                break;
            }
            case FieldKind::Reference:
                ImGui::TextDisabled("%s: %s", label, std::get<std::string>(v).c_str());
                break;
            case FieldKind::List:
            case FieldKind::Struct: {
                const std::string heading = row.kind == FieldKind::List
                                                ? fmt::format("{} ({})", row.label, std::get<int>(v))
                                                : row.label;
                // The flag keeps an open node from pushing a level, so no TreePop follows; the
                // rows inside are indented by their own depth instead.
                if (!ImGui::TreeNodeEx(heading.c_str(), ImGuiTreeNodeFlags_NoTreePushOnOpen)) {
                    hiddenBelow = row.depth;
                }
                break;
            }
            }
            if (changed) {
                SetField(c, row.path, v);
            }
            if (row.depth > 0) {
                ImGui::Unindent(12.0f * static_cast<float>(row.depth));
            }
            ImGui::PopID();
        }
        ImGui::PopID();
    }
}

void Inspector::DrawFrameTimes() {
    const FrameTime mean = times_.Mean();
    ImGui::Text("frame %.1f ms (mean):", mean.total());
    ImGui::TextColored(ImColor(kSimulationColour), "simulation %.1f", mean.simulation);
    ImGui::SameLine();
    ImGui::TextColored(ImColor(kAnimationColour), "animation %.1f", mean.animation);
    ImGui::SameLine();
    ImGui::TextColored(ImColor(kRenderingColour), "rendering %.1f", mean.rendering);

    // Stacked bars, one a frame, oldest on the left. The scale follows the slowest frame but one in
    // twenty, so a single stall (a scene load) does not flatten the rest; taller bars are clipped.
    const ImVec2 size(ImGui::GetContentRegionAvail().x, 70.0f);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin, ImVec2(origin.x + size.x, origin.y + size.y), IM_COL32(20, 20, 24, 255));
    std::vector<float> totals(times_.size());
    for (size_t i = 0; i < times_.size(); ++i) {
        totals[i] = times_[i].total();
    }
    // The graph covers at least 1/60 s, so fast frames stay low instead of being stretched to the
    // full height.
    float top = 1000.0f / 60.0f;
    if (!totals.empty()) {
        // With 300 frames this is index 285 in sorted order, leaving 14 places above it; with one
        // frame it is index 0. nth_element reorders `totals`, which is why the bars below read
        // `times_` again. If the value found is 20 ms, the top becomes 22 ms.
        const auto high = totals.begin() + static_cast<std::ptrdiff_t>(totals.size() * 19 / 20);
        std::nth_element(totals.begin(), high, totals.end());
        top = std::max(top, *high * 1.1f);
    }
    draw->PushClipRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), true);
    const float barWidth = size.x / static_cast<float>(FrameTimes::kCapacity);
    const float scale = size.y / top;
    for (size_t i = 0; i < times_.size(); ++i) {
        const FrameTime& f = times_[i];
        // Bars are lined up on the right edge: the newest ends there, and a ring not yet full
        // leaves the left side empty.
        const float x = origin.x + size.x - static_cast<float>(times_.size() - i) * barWidth;
        float y = origin.y + size.y;
        for (const auto& [ms, colour] :
             {std::pair{f.simulation, kSimulationColour}, std::pair{f.animation, kAnimationColour},
              std::pair{f.rendering, kRenderingColour}}) {
            const float h = ms * scale;
            draw->AddRectFilled(ImVec2(x, y - h), ImVec2(x + std::max(barWidth, 1.0f), y), colour);
            // Moves up by the height just drawn, so the next phase starts on top of this one.
            y -= h;
        }
    }
    // A line at 1/60 s.
    const float budget = origin.y + size.y - (1000.0f / 60.0f) * scale;
    draw->AddLine(ImVec2(origin.x, budget), ImVec2(origin.x + size.x, budget), IM_COL32(255, 255, 255, 90));
    draw->PopClipRect();
    // Drawing through the draw list does not move the layout cursor, so this reserves the graph's
    // area; otherwise the text below would land on it.
    ImGui::Dummy(size);
    ImGui::TextDisabled("the last %zu frames up to %.1f ms; the line is 16.7 ms", times_.size(), top);
}

void Inspector::DrawLog() {
    ImGui::Checkbox("follow", &logFollow_);
    ImGui::SameLine();
    if (ImGui::SmallButton("clear")) {
        // Empties this view only, and before the loop below walks it; the listener goes on adding
        // new lines.
        g_log.clear();
    }
    ImGui::BeginChild("log", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    for (const LogEntry& e : g_log) {
        const ImVec4 colour = e.level == LogLevel::Error     ? ImVec4(1.0f, 0.45f, 0.4f, 1.0f)
                              : e.level == LogLevel::Warning ? ImVec4(1.0f, 0.85f, 0.4f, 1.0f)
                                                             : ImVec4(0.85f, 0.85f, 0.85f, 1.0f);
        // The text goes in as an argument and not as the format, so a percent sign in a log line
        // is printed as it is.
        ImGui::TextColored(colour, "%s", e.text.c_str());
    }
    // Runs after the last line, so the view is scrolled to its end at each drawing; switch
    // "follow" off to read further up.
    if (logFollow_) {
        ImGui::SetScrollHereY(1.0f);
    }
    ImGui::EndChild();
}

} // namespace engine::inspector

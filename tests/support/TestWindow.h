#pragma once
// A window and its renderer for picture tests: fixed size, not resizable, no vsync, no high-DPI
// scaling, so that pixels are where the layout says. Empty when there is no display or no
// OpenGL 3.3 (the test then skips).
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

#include <memory>

namespace testing_support {

struct TestWindow {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;
    explicit operator bool() const { return window != nullptr && renderer != nullptr; }
};

TestWindow OpenTestWindow(int width = 1280, int height = 720);

/// True when DISPLAY names a display: the tests that start the game in a window skip otherwise.
bool HaveDisplay();

} // namespace testing_support

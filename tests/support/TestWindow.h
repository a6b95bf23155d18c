#pragma once
// A window and its renderer for picture tests: fixed size, not resizable, no vsync, no high-DPI
// scaling, so that pixels are where the layout says. Empty when there is no display or no
// OpenGL 3.3 (the test then skips).
#include "engine/platform/Window.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

#include <memory>

namespace testing_support {

struct TestWindow {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;
    explicit operator bool() const { return window != nullptr && renderer != nullptr; }
};

TestWindow OpenTestWindow(int width = 1280, int height = 720);

/// Has the X server keep the window's picture in a pixmap of its own (the Composite extension),
/// so that what reached the window can be read back even where other windows cover it (tests
/// share one display). False when the window is not an X11 one or the server cannot.
bool KeepWindowPixels(engine::Window& window);
/// What the window shows now (what reached the screen, not the back buffer), top row first; empty
/// without KeepWindowPixels or when the image cannot be read.
engine::Image WindowPixels(engine::Window& window);

/// True when DISPLAY names a display: the tests that start the game in a window skip otherwise.
bool HaveDisplay();

} // namespace testing_support

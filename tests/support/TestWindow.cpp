#include "tests/support/TestWindow.h"

#include <cstdlib>

namespace testing_support {

TestWindow OpenTestWindow(int width, int height) {
    engine::WindowSettings ws;
    ws.width = width;
    ws.height = height;
    ws.vsync = false;
    ws.resizable = false;
    ws.highDpi = false;
    TestWindow t;
    t.window = engine::Window::Create(ws);
    if (t.window) {
        t.renderer = engine::Renderer::Create();
    }
    if (!t.renderer) {
        t.window.reset();
    }
    return t;
}

bool HaveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d != nullptr && *d != '\0';
}

} // namespace testing_support

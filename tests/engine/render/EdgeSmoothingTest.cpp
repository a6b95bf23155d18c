// Edges are never left jagged: the scene is drawn 4x multisampled when the context offers it, and
// the renderer says so; without (turned off here, as on a context that offers none) it is smoothed
// on the way to the window, and the renderer says that instead. Either way a ball's silhouette against the
// sky has pixels between the two colours, while the UI drawn over the scene keeps its hard edges. Skipped
// without a display.
#include "engine/render/Mesh.h"
#include "engine/render/RenderList.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

/// Pixels along the middle row of the ball's right edge that are neither the ball's colour nor
/// the sky's (both flat here: no light, no fog).
int BlendedEdgePixels(const Image& img, int row) {
    int blended = 0;
    for (int x = img.width / 2; x < img.width; ++x) {
        const glm::ivec4 p(img.AtScreen(x, row));
        const bool ball = p.x > 200 && p.y < 40;
        const bool sky = p.z > 200 && p.x < 40;
        blended += !ball && !sky;
    }
    return blended;
}

TEST(EdgeSmoothingTest, EdgesAreSmoothedWithOrWithoutMultisamplingAndTheUiStaysSharp) {
    struct Case {
        bool multisample;
        const char* line;
    };
    testing_support::TestWindow t = testing_support::OpenTestWindow(320, 240);
    if (!t)
        GTEST_SKIP() << "no display or no OpenGL 3.3";
    t.renderer.reset();
    for (const Case& c :
         {Case{true, "renderer: 4x multisample anti-aliasing"},
          Case{false,
               "renderer: the context offers no multisampling; edges are smoothed by a post-process"}}) {
        SCOPED_TRACE(c.multisample);
        testing_support::LogCapture log;
        RendererSettings settings;
        settings.multisample = c.multisample;
        t.renderer = Renderer::Create(settings);
        ASSERT_NE(t.renderer, nullptr);
        if (c.multisample && log.Count(c.line) == 0)
            continue; // this context offers no multisampling: the other case covers it
        EXPECT_EQ(log.Count(c.line), 1);
        t.window->PumpEvents({});
        const glm::ivec2 size = t.window->DrawableSize();
        RenderList list;
        list.skyColor = {0, 0, 1, 1};
        list.environment.horizon = {0, 0, 1};
        list.environment.fogStart = 1e5f;
        list.environment.fogEnd = 2e5f;
        list.environment.ballSpecular = 0.0f;
        list.environment.ballShadows = false;
        list.light.intensity = 0.0f;
        list.light.ambient = {1, 1, 1};
        list.environment.groundAmbient = {1, 1, 1};
        list.camera.position = {0, 0, -10};
        list.balls.push_back({{0, 0, 0}, 2.0f, {1, 0, 0, 1}});
        list.ui.push_back(UiRect{{10, 10}, {40, 20}, {1, 1, 1, 1}});
        t.renderer->Render(list, size);
        const Image img = t.renderer->ReadBackBuffer();
        t.window->SwapBuffers();
        // Rows through the ball's upper half, where its edge runs diagonally.
        int blended = 0;
        for (int row = size.y / 2; row < size.y / 2 + 30; ++row)
            blended += BlendedEdgePixels(img, row);
        EXPECT_GT(blended, 15) << "the silhouette's stair steps are blended";
        // The white rect's edge: white on its last column, the scene on the next.
        const glm::ivec4 in(img.AtScreen(49, 20)), out(img.AtScreen(50, 20));
        EXPECT_GT(in.x, 250);
        EXPECT_GT(in.z, 250);
        EXPECT_LT(out.x, 100) << "the UI is drawn sharp over the smoothed scene";
    }
}

} // namespace

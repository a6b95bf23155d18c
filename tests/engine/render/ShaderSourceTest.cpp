// The shader loader's header: one source compiles as GLSL 3.30 on the desktop and as GLSL ES 3.00
// in the browser, whose compilers want the version line first and a float precision in fragment
// shaders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/gl/ShaderSource.h"
#include "engine/render/gl/Shaders.h"

namespace engine::gl {
namespace {

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(ShaderSourceTest, EachDialectGetsOneVersionLineFirstAndTheBodyWhole) {
    const std::string body = "in vec2 uv;\nout vec4 colour;\nvoid main() { colour = vec4(uv, 0.0, 1.0); }\n";
    struct Case {
        const char* what;
        std::string source;
    } cases[] = {
        {"a bare body", body},
        {"a body with a desktop version line of its own", "#version 330 core\n" + body},
        {"the same after blank lines", "\n  \n#version 330 core\n" + body},
        {"a body with an ES version line", "#version 300 es\n" + body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string desktop = ShaderSourceFor(c.source, ShaderDialect::Glsl330);
        EXPECT_EQ(desktop, "#version 330 core\n" + body);
        const std::string es = ShaderSourceFor(c.source, ShaderDialect::Glsl300es);
        EXPECT_EQ(es.rfind("#version 300 es\n", 0), 0u) << es;
        EXPECT_EQ(Count(es, "#version"), 1);
        EXPECT_NE(es.find("precision highp float;\n"), std::string::npos);
        EXPECT_EQ(es.substr(es.size() - body.size()), body);
    }
}

TEST(ShaderSourceTest, TheGameShadersComeOutWithOneVersionLineInEachDialect) {
    std::vector<std::string> sources = {kSkyVs,      kMeshVs, kImpostorVs, kBallMeshVs, kShadowVs,
                                        kParticleVs, kUiVs,   kSkyFs,      kUiFs};
    // The lit fragment shaders are the lighting code followed by their own.
    for (const char* lit : {kMeshFs, kImpostorFs, kBallMeshFs, kShadowFs, kParticleFs})
        sources.push_back(std::string(kLightingGlsl) + lit);
    for (const std::string& source : sources) {
        for (ShaderDialect d : {ShaderDialect::Glsl330, ShaderDialect::Glsl300es}) {
            const std::string out = ShaderSourceFor(source, d);
            EXPECT_EQ(Count(out, "#version"), 1) << out;
            EXPECT_EQ(out.rfind("#version", 0), 0u) << out;
        }
    }
}

} // namespace
} // namespace engine::gl

#pragma once
// One shader source for both GL dialects: the loader puts the version line (and, for OpenGL ES
// 3.0 / WebGL 2, the default precisions) in front of the body. A version line already at the top
// of a source is replaced, so a source may carry one for tools that read it alone.
#include <string>
#include <string_view>

namespace engine::gl {

enum class ShaderDialect {
    Glsl330,  ///< desktop OpenGL 3.3 core
    Glsl300es ///< OpenGL ES 3.0, WebGL 2
};

/// The dialect of the GL this build talks to.
constexpr ShaderDialect kBuildDialect =
#ifdef __EMSCRIPTEN__
    ShaderDialect::Glsl300es;
#else
    ShaderDialect::Glsl330;
#endif

/// The source to hand the compiler: the body with the dialect's header in front.
std::string ShaderSourceFor(std::string_view body, ShaderDialect dialect = kBuildDialect);

} // namespace engine::gl

#include "engine/render/gl/ShaderSource.h"

namespace engine::gl {

std::string ShaderSourceFor(std::string_view body, ShaderDialect dialect) {
    // A version line of the source's own, after any blank lines, goes: ours replaces it.
    const std::size_t first = body.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && body.substr(first).starts_with("#version")) {
        const std::size_t end = body.find('\n', first);
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    }
    std::string out;
    if (dialect == ShaderDialect::Glsl300es) {
        // ES has no default precision for floats in fragment shaders; high everywhere keeps the
        // picture the desktop's.
        out = "#version 300 es\n"
              "precision highp float;\n"
              "precision highp int;\n"
              "precision highp sampler2D;\n";
    } else {
        out = "#version 330 core\n";
    }
    out.append(body);
    return out;
}

} // namespace engine::gl

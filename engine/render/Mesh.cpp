/*
 * Builds triangle meshes, either from formulas for the built-in shapes or from OBJ text. Each
 * generator fills positions, normals and uvs in step, adds indices, and runs FixWinding last,
 * since that pass reads the finished normals to decide which way a triangle faces. BuiltIn makes
 * each shape once and hands out the same constant instance afterwards. The OBJ reader merges equal
 * face corners into one vertex, turns back-face culling off instead of correcting the winding, and
 * works out normals the text leaves out.
 */
#include "engine/render/Mesh.h"

#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

#include <glm/geometric.hpp>

#include <spdlog/fmt/fmt.h>

#include "engine/services/Log.h"

#include "engine/render/detail/ResourceId.h"

namespace engine {

namespace {

// Our world is left-handed and the screen keeps that orientation, so a triangle that looks
// counter-clockwise from outside (GL's front face) has cross(b - a, c - a) pointing INWARD.
// The generators below pick corners by convenience; this puts every triangle the right way round.
void FixWinding(Mesh& mesh) {
    // Swapping two corners reverses a triangle without moving any vertex, so shared vertices are
    // unaffected.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const auto a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        // The sum of the corner normals stands in for the outward direction, which serves both
        // flat faces and the smooth sides of spheres and cylinders.
        const glm::vec3 n = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
        const glm::vec3 x =
            glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        // In MakeQuad the first triangle has cross (0, 0, 1) against a normal sum of (0, 0, -3);
        // the dot is -3 and the order stays. The cylinder's cap at z = -0.5 comes out positive, so
        // its triangles are swapped.
        if (glm::dot(x, n) > 0)
            std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
    }
}

} // namespace

// The id is drawn once per construction; a copied Mesh keeps the id of its source.
Mesh::Mesh(std::string name) : name_(std::move(name)), id_(detail::NextResourceId()) {}

// An empty index list passes, but a mesh with no positions does not.
bool Mesh::Valid() const {
    if (positions.empty() || normals.size() != positions.size() || uvs.size() != positions.size())
        return false;
    if (indices.size() % 3 != 0)
        return false;
    for (auto i : indices) {
        if (i >= positions.size())
            return false;
    }
    return true;
}

// The function-local statics are initialised once even when several threads ask together, and they
// hold their reference until the program ends.
std::shared_ptr<const Mesh> Mesh::BuiltIn(MeshKind kind) {
    // Each shape is built the first time it is asked for: a headless run that never draws asks
    // for few or none.
    switch (kind) {
    case MeshKind::Sphere: {
        // 24 segments and 16 rings give 25 * 17 = 425 vertices and 720 triangles: two per cell,
        // less one per cell in the two polar rows.
        static const std::shared_ptr<const Mesh> sphere = MakeSphere(24, 16);
        return sphere;
    }
    case MeshKind::Box: {
        static const std::shared_ptr<const Mesh> box = MakeBox();
        return box;
    }
    case MeshKind::Quad: {
        static const std::shared_ptr<const Mesh> quad = MakeQuad();
        return quad;
    }
    case MeshKind::Plane: {
        static const std::shared_ptr<const Mesh> plane = MakePlane();
        return plane;
    }
    case MeshKind::Cylinder: {
        static const std::shared_ptr<const Mesh> cylinder = MakeCylinder(24);
        return cylinder;
    }
    case MeshKind::Asset:
        break;
    }
    return nullptr;
}

std::shared_ptr<Mesh> Mesh::MakeSphere(int segments, int rings) {
    // Fewer than three segments or two rings would enclose no volume.
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    auto mesh = std::make_shared<Mesh>("Sphere");
    const float pi = std::numbers::pi_v<float>;
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / rings;
        const float theta = v * pi; // from the north pole down
        // The last column repeats the first at u = 1; without it the final strip would run its
        // texture backwards from near 1 to 0.
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / segments;
            const float phi = u * 2.0f * pi;
            // Already unit length, so it serves as the normal, and half of it is the position. On
            // the equator u = 0 faces +Z and u = 0.25 faces +X.
            const glm::vec3 n{std::sin(theta) * std::sin(phi), std::cos(theta),
                              std::sin(theta) * std::cos(phi)};
            mesh->positions.push_back(n * 0.5f);
            mesh->normals.push_back(n);
            mesh->uvs.push_back({u, 1.0f - v});
        }
    }
    const auto stride = static_cast<std::uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // Corners of one cell: a, then b below it, c below and one column on, d beside a.
            const std::uint32_t a = r * stride + s, b = a + stride, c = b + 1, d = a + 1;
            // In the first row a and d both lie on the pole, and in the last row b and c do, so
            // one of the two triangles would have no area and is left out.
            if (r != 0)
                mesh->indices.insert(mesh->indices.end(), {a, d, b});
            if (r != rings - 1)
                mesh->indices.insert(mesh->indices.end(), {d, c, b});
        }
    }
    FixWinding(*mesh);
    return mesh;
}

std::shared_ptr<Mesh> Mesh::MakeBox() {
    auto mesh = std::make_shared<Mesh>("Box");
    // Each face: its normal and two in-plane axes.
    const glm::vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    // Corners are not shared between faces, because each face needs its own flat normal: 24
    // vertices for 8 places.
    for (const auto& f : faces) {
        const auto base = static_cast<std::uint32_t>(mesh->positions.size());
        const glm::vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners) {
            // Half a unit out along the normal, then -0.5 or +0.5 along each axis: corner (0, 0)
            // of the first face lands at (0.5, -0.5, -0.5).
            mesh->positions.push_back(f[0] * 0.5f + f[1] * (c.x - 0.5f) + f[2] * (c.y - 0.5f));
            mesh->normals.push_back(f[0]);
            mesh->uvs.push_back(c);
        }
        mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    FixWinding(*mesh);
    return mesh;
}

std::shared_ptr<Mesh> Mesh::MakeQuad() {
    auto mesh = std::make_shared<Mesh>("Quad");
    mesh->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    mesh->normals.assign(4, {0, 0, -1});
    mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    FixWinding(*mesh);
    return mesh;
}

std::shared_ptr<Mesh> Mesh::MakePlane() {
    auto mesh = std::make_shared<Mesh>("Plane");
    mesh->positions = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    mesh->normals.assign(4, {0, 1, 0});
    mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    FixWinding(*mesh);
    return mesh;
}

std::shared_ptr<Mesh> Mesh::MakeCylinder(int segments) {
    segments = std::max(segments, 3);
    auto mesh = std::make_shared<Mesh>("Cylinder");
    const float pi = std::numbers::pi_v<float>;
    // The side: one ring at each end, smooth normals; the seam repeats its first column for the uvs.
    for (int end = 0; end < 2; ++end) {
        const float z = end == 0 ? -0.5f : 0.5f;
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / segments;
            const glm::vec3 n{std::sin(u * 2.0f * pi), std::cos(u * 2.0f * pi), 0.0f};
            mesh->positions.push_back(n * 0.5f + glm::vec3(0, 0, z));
            mesh->normals.push_back(n);
            mesh->uvs.push_back({u, static_cast<float>(end)});
        }
    }
    const auto stride = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
        // a and b lie on the z = -0.5 ring, d and c straight across from them on the other; the
        // repeated column means s + 1 needs no wrapping.
        const std::uint32_t a = s, b = s + 1, c = s + 1 + stride, d = s + stride;
        mesh->indices.insert(mesh->indices.end(), {a, b, c, a, c, d});
    }
    // The caps: a centre and a ring each, with the cap's own flat normal.
    for (int end = 0; end < 2; ++end) {
        const float z = end == 0 ? -0.5f : 0.5f;
        const glm::vec3 n{0.0f, 0.0f, z * 2.0f};
        // The caps can't reuse the side's vertices, whose normals point outward from the axis, not
        // along it.
        const auto centre = static_cast<std::uint32_t>(mesh->positions.size());
        mesh->positions.push_back({0.0f, 0.0f, z});
        mesh->normals.push_back(n);
        mesh->uvs.push_back({0.5f, 0.5f});
        for (int s = 0; s < segments; ++s) {
            const float a = static_cast<float>(s) / segments * 2.0f * pi;
            mesh->positions.push_back({std::sin(a) * 0.5f, std::cos(a) * 0.5f, z});
            mesh->normals.push_back(n);
            mesh->uvs.push_back({0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f});
        }
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            // The cap ring has no repeated column, so the last triangle wraps to the first point:
            // with 24 segments, s = 23 gives next = 0.
            const std::uint32_t next = (s + 1) % static_cast<std::uint32_t>(segments);
            mesh->indices.insert(mesh->indices.end(), {centre, centre + 1 + s, centre + 1 + next});
        }
    }
    FixWinding(*mesh);
    return mesh;
}

namespace {

// Cuts the token off the front of s, so repeated calls walk along a line; an empty result means
// the line is used up. Counting \r as a blank lets files with CRLF line ends parse.
std::string_view NextToken(std::string_view& s) {
    const auto start = s.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        s = {};
        return {};
    }
    s.remove_prefix(start);
    const auto end = s.find_first_of(" \t\r");
    auto tok = s.substr(0, end);
    s.remove_prefix(end == std::string_view::npos ? s.size() : end);
    return tok;
}

// The whole token must be a number, so "1.5x" fails, and so does the empty token from a line with
// too few values. from_chars accepts "inf" and "nan", hence the finite test.
bool ParseFloat(std::string_view tok, float& out) {
    const auto [p, ec] = std::from_chars(tok.data(), tok.data() + tok.size(), out);
    return ec == std::errc{} && p == tok.data() + tok.size() && std::isfinite(out);
}

bool ParseIndex(std::string_view tok, int& out) {
    if (tok.empty())
        return false;
    const auto [p, ec] = std::from_chars(tok.data(), tok.data() + tok.size(), out);
    return ec == std::errc{} && p == tok.data() + tok.size();
}

} // namespace

// Reads the text once from top to bottom, so a face can refer only to data above it. Any failure
// drops the partly built mesh.
std::shared_ptr<Mesh> Mesh::FromObj(std::string_view text, const std::string& name) {
    std::vector<glm::vec3> v, vn;
    std::vector<glm::vec2> vt;
    auto mesh = std::make_shared<Mesh>(name);
    // Maps a position/uv/normal triple to its vertex. A position used with two different uvs
    // becomes two vertices, as the mesh has one index per corner, not three.
    std::map<std::tuple<int, int, int>, std::uint32_t> corners;
    bool needNormals = false;
    int lineNo = 0;
    auto fail = [&](const char* problem) {
        Log::Warning(fmt::format("{}: line {}: {}", name, lineNo, problem));
        return nullptr;
    };
    constexpr std::size_t kMaxVertices = 1u << 20;
    while (!text.empty()) {
        ++lineNo;
        const auto eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        const auto tag = NextToken(line);
        if (tag.empty() || tag[0] == '#')
            continue;
        if (tag == "v" || tag == "vn" || tag == "vt") {
            // Values beyond these, such as a fourth on a "v" line, are ignored.
            const int n = tag == "vt" ? 2 : 3;
            float c[3] = {0, 0, 0};
            for (int i = 0; i < n; ++i) {
                if (!ParseFloat(NextToken(line), c[i]))
                    return fail("bad number");
            }
            if (tag == "v")
                v.push_back({c[0], c[1], c[2]});
            else if (tag == "vn")
                vn.push_back({c[0], c[1], c[2]});
            else
                vt.push_back({c[0], c[1]});
        } else if (tag == "f") {
            std::vector<std::uint32_t> poly;
            for (auto tok = NextToken(line); !tok.empty(); tok = NextToken(line)) {
                // OBJ counts from 1, so 0 can mean "not given": "5//2" yields 5, 0, 2. A position
                // of 0 is rejected below.
                int idx[3] = {0, 0, 0};
                int part = 0;
                std::size_t pos = 0;
                while (part < 3) {
                    const auto slash = tok.find('/', pos);
                    const auto piece = tok.substr(pos, slash == std::string_view::npos ? slash : slash - pos);
                    if (!piece.empty() && !ParseIndex(piece, idx[part]))
                        return fail("bad face index");
                    ++part;
                    if (slash == std::string_view::npos)
                        break;
                    pos = slash + 1;
                }
                // Negative indices count back from the newest entry: with 8 entries, -1 becomes 8
                // and -8 becomes 1, while -9 becomes 0 and is refused.
                auto resolve = [](int i, std::size_t n) -> int {
                    if (i < 0)
                        i += static_cast<int>(n) + 1;
                    return (i >= 1 && static_cast<std::size_t>(i) <= n) ? i : -1;
                };
                const int pi = resolve(idx[0], v.size());
                const int ti = idx[1] ? resolve(idx[1], vt.size()) : 0;
                const int ni = idx[2] ? resolve(idx[2], vn.size()) : 0;
                if (pi < 0 || ti < 0 || ni < 0)
                    return fail("face refers to a missing vertex");
                auto [it, inserted] = corners.try_emplace({pi, ti, ni}, 0u);
                if (inserted) {
                    // The limit counts distinct corners, not "v" lines, and is tested before the
                    // vertex is added.
                    if (mesh->positions.size() >= kMaxVertices)
                        return fail("too many vertices");
                    it->second = static_cast<std::uint32_t>(mesh->positions.size());
                    mesh->positions.push_back(v[pi - 1]);
                    mesh->uvs.push_back(ti ? vt[ti - 1] : glm::vec2{0});
                    mesh->normals.push_back(ni ? vn[ni - 1] : glm::vec3{0});
                    // The zero normal stored above marks this vertex for the pass at the end.
                    needNormals |= ni == 0;
                }
                poly.push_back(it->second);
            }
            if (poly.size() < 3)
                return fail("face with fewer than three corners");
            // Corners 0, 1, 2, 3 give triangles (0, 1, 2) and (0, 2, 3); a fan covers the outline
            // exactly when the polygon is convex.
            for (std::size_t i = 1; i + 1 < poly.size(); ++i)
                mesh->indices.insert(mesh->indices.end(), {poly[0], poly[i], poly[i + 1]});
        }
        // Other statements (o, g, s, usemtl, mtllib) carry nothing we draw.
    }
    // Empty text and text with vertices but no faces both end here.
    if (mesh->indices.empty()) {
        Log::Warning(fmt::format("{}: no faces", name));
        return nullptr;
    }
    // OBJ files come from right-handed tools; rather than guess their mirroring we draw them
    // from both sides.
    mesh->cullBackFaces = false;
    if (needNormals) {
        // Corners without a normal get the area-weighted normal of their faces (OBJ's
        // counter-clockwise rule).
        std::vector<glm::vec3> acc(mesh->positions.size(), glm::vec3{0});
        for (std::size_t i = 0; i < mesh->indices.size(); i += 3) {
            const auto a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
            // The cross product's length is twice the triangle's area, so adding it unnormalised
            // gives larger faces more weight.
            const glm::vec3 n =
                glm::cross(mesh->positions[b] - mesh->positions[a], mesh->positions[c] - mesh->positions[a]);
            acc[a] += n;
            acc[b] += n;
            acc[c] += n;
        }
        for (std::size_t i = 0; i < acc.size(); ++i) {
            // Normals given in the file are kept. A vertex whose faces have no area, or cancel
            // out, stays at zero, since normalising a zero vector would divide by zero.
            if (mesh->normals[i] == glm::vec3{0} && glm::dot(acc[i], acc[i]) > 0)
                mesh->normals[i] = glm::normalize(acc[i]);
        }
    }
    return mesh;
}

} // namespace engine

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

/// The built-in shapes, sized as the usual engine primitives: a sphere of diameter 1, a unit cube,
/// a 1x1 quad in the XY plane facing -Z (towards a camera looking along +Z), a 10x10 plane in XZ facing +Y,
/// and a capped cylinder of diameter 1 and length 1 along Z (barrels and drums lie along a node's +Z).
enum class MeshKind : std::uint8_t { Sphere, Box, Quad, Plane, Cylinder, Asset };

/// Triangle geometry in object space. Shared and counted; the renderer keeps a GPU copy per mesh.
class Mesh {
public:
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices; ///< three per triangle, counter-clockwise seen from outside
    /// False draws both sides (meshes whose winding we cannot trust).
    bool cullBackFaces = true;

    explicit Mesh(std::string name = {});

    /// The shared instance of a built-in shape (Asset gives null).
    static std::shared_ptr<const Mesh> BuiltIn(MeshKind kind);
    /// A latitude-longitude sphere of radius 0.5.
    static std::shared_ptr<Mesh> MakeSphere(int segments, int rings);
    static std::shared_ptr<Mesh> MakeBox();
    static std::shared_ptr<Mesh> MakeQuad();
    static std::shared_ptr<Mesh> MakePlane();
    /// A cylinder of radius 0.5 from z = -0.5 to 0.5 with flat caps; at least 3 segments.
    static std::shared_ptr<Mesh> MakeCylinder(int segments);
    /// Parses a Wavefront OBJ text (v, vn, vt, f; polygons are fanned into triangles). Null, with
    /// one log line "name: line N: problem", when the text is malformed or refers to missing data.
    static std::shared_ptr<Mesh> FromObj(std::string_view text, const std::string& name);

    const std::string& Name() const { return name_; }
    std::uint64_t Id() const { return id_; }
    std::size_t TriangleCount() const { return indices.size() / 3; }
    /// True when the arrays agree in length and every index is in range.
    bool Valid() const;

private:
    std::string name_;
    std::uint64_t id_;
};

using MeshRef = std::shared_ptr<const Mesh>;

} // namespace engine

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

#include "engine/render/Mesh.h"
#include "engine/services/Log.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

// Our world is left-handed and GL culls clockwise triangles: a front face seen from outside must
// have cross(b - a, c - a) pointing inward. A wrong winding makes the shape vanish when culled.
TEST(MeshTest, BuiltInShapesAreWoundFrontFacingOutward) {
    for (MeshKind kind :
         {MeshKind::Sphere, MeshKind::Box, MeshKind::Quad, MeshKind::Plane, MeshKind::Cylinder}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const auto mesh = Mesh::BuiltIn(kind);
        ASSERT_TRUE(mesh);
        ASSERT_TRUE(mesh->Valid());
        ASSERT_GT(mesh->TriangleCount(), 0u);
        for (std::size_t i = 0; i < mesh->indices.size(); i += 3) {
            const auto a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
            const glm::vec3 x =
                glm::cross(mesh->positions[b] - mesh->positions[a], mesh->positions[c] - mesh->positions[a]);
            const glm::vec3 n = mesh->normals[a] + mesh->normals[b] + mesh->normals[c];
            ASSERT_LT(glm::dot(x, n), 0.0f) << "triangle " << i / 3;
        }
    }
}

TEST(MeshTest, BuiltInSizesMatchTheUsualPrimitives) {
    auto extent = [](const Mesh& m) {
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const auto& p : m.positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        return hi - lo;
    };
    const auto sphere = Mesh::BuiltIn(MeshKind::Sphere);
    for (const auto& p : sphere->positions)
        EXPECT_NEAR(glm::length(p), 0.5f, 1e-5f);
    EXPECT_NEAR(glm::distance(extent(*Mesh::BuiltIn(MeshKind::Box)), glm::vec3(1)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::distance(extent(*Mesh::BuiltIn(MeshKind::Quad)), glm::vec3(1, 1, 0)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::distance(extent(*Mesh::BuiltIn(MeshKind::Plane)), glm::vec3(10, 0, 10)), 0.0f, 1e-6f);
    // The cylinder lies along Z: every vertex is on the side (radius 0.5) or on a cap (z = +-0.5).
    const auto cylinder = Mesh::BuiltIn(MeshKind::Cylinder);
    EXPECT_NEAR(glm::distance(extent(*cylinder), glm::vec3(1)), 0.0f, 1e-5f);
    for (std::size_t i = 0; i < cylinder->positions.size(); ++i) {
        const glm::vec3 p = cylinder->positions[i];
        const bool onCap = std::abs(std::abs(p.z) - 0.5f) < 1e-6f && std::abs(cylinder->normals[i].z) > 0.99f;
        const bool onSide = std::abs(glm::length(glm::vec2(p.x, p.y)) - 0.5f) < 1e-5f &&
                            std::abs(cylinder->normals[i].z) < 1e-6f;
        EXPECT_TRUE(onCap || onSide) << "vertex " << i;
    }
    // The quad faces a camera that looks along +Z.
    EXPECT_EQ(Mesh::BuiltIn(MeshKind::Quad)->normals[0], glm::vec3(0, 0, -1));
    // The benchmark's ball mesh: 8 x 6 gives the 80 triangles of the measured baseline.
    EXPECT_EQ(Mesh::MakeSphere(8, 6)->TriangleCount(), 80u);
}

TEST(MeshTest, ObjQuadsAndNegativeIndicesBecomeTriangles) {
    const char* obj = "# a unit square and a triangle\n"
                      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                      "vt 0 0\nvt 1 1\n"
                      "vn 0 0 -1\n"
                      "f 1/1/1 2/1/1 3/2/1 4/2/1\n"
                      "f -1 -2 -3\n";
    const auto mesh = Mesh::FromObj(obj, "square.obj");
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->Valid());
    EXPECT_EQ(mesh->TriangleCount(), 3u);
    // Shared corners (same v/vt/vn) are one vertex; the last face's corners have no vt/vn.
    EXPECT_EQ(mesh->positions.size(), 4u + 3u);
    EXPECT_FALSE(mesh->cullBackFaces);
    // A corner without a normal gets one from its face, not zero.
    EXPECT_NEAR(glm::length(mesh->normals.back()), 1.0f, 1e-5f);
}

TEST(MeshTest, MalformedObjIsRefusedWithTheLineNamed) {
    struct Case {
        const char* text;
        const char* expect;
    };
    const Case cases[] = {
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "bad.obj: line 3: face refers to a missing vertex"},
        {"v 0 0 x\n", "bad.obj: line 1: bad number"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n", "bad.obj: line 4: face with fewer than three corners"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 0\n", "bad.obj: line 4: face refers to a missing vertex"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3/9\n", "bad.obj: line 4: face refers to a missing vertex"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3q\n", "bad.obj: line 4: bad face index"},
        {"v 1e999 0 0\n", "bad.obj: line 1: bad number"},
        {"# nothing\n", "bad.obj: no faces"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testing_support::LogCapture log;
        EXPECT_EQ(Mesh::FromObj(c.text, "bad.obj"), nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text, c.expect);
    }
}

} // namespace
} // namespace engine

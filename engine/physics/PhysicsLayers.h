#pragma once
// The 32 physics layers: a name per layer and which layers collide with which. The table is
// stored in assets ("Config/PhysicsLayers"); Default() is the same table built in code so tests
// and tools need no files.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

constexpr int kLayerCount = 32;

class PhysicsLayers {
public:
    /// Default at 0, Effects at 1, NoAim at 2, Liquid at 4, UI at 5, EnemyBody at 8, Player at 9, Enemy at
    /// 10; every pair collides except EnemyBody with EnemyBody (balls of a body never touch each other) and
    /// EnemyBody with Enemy.
    static PhysicsLayers Default();
    /// All layers unnamed, every pair collides.
    PhysicsLayers();

    /// Parses {"layers": [32 names, "" for unused], "ignoreCollisions": [["A", "B"], ...]}.
    /// On a malformed text returns nothing and writes "what is wrong" into `error`. A former
    /// name of layer 1, 2 or 4 in its own slot is read as the layer's name of today; each former
    /// name met adds a line to `notes`.
    static std::optional<PhysicsLayers> FromJson(std::string_view text, std::string* error,
                                                 std::vector<std::string>* notes = nullptr);
    /// The layer a former name belonged to ("TransparentFX" 1, "Ignore Raycast" 2, "Water" 4;
    /// today "Effects", "NoAim" and "Liquid"), or -1.
    static int FormerNameToLayer(std::string_view name);

    /// Layer number of a name, or -1 for an unknown or empty name.
    int NameToLayer(std::string_view name) const;
    /// Name of a layer, "" when unnamed or out of range.
    const std::string& LayerToName(int layer) const;
    void SetName(int layer, std::string name);

    void SetCollision(int a, int b, bool collide);
    bool Collides(int a, int b) const;
    /// Bit mask of the layers that collide with `layer` (0 for an out-of-range layer).
    uint32_t CollisionMask(int layer) const;

private:
    std::array<std::string, kLayerCount> m_names;
    std::array<uint32_t, kLayerCount> m_collides;
};

} // namespace engine

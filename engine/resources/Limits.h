#pragma once
// What a loaded file, a script or a command-line value may ask of the game, in one place. Every
// limit sits far above anything the game ships (the largest shipped figure is in each comment), so
// only a broken or hostile input meets one; each refusal names the file (or flag) and the limit.
#include <cstddef>
#include <cstdint>

namespace engine::limits {

// ---- file sizes, in bytes (read up to the limit, never further) ----
/// Text resources: the level configuration, the physics layer table, animation clips and
/// controllers, the build list (largest shipped: 10 KB).
inline constexpr std::size_t kMaxTextBytes = 1u << 20;
/// A prefab file "<path>.prefab.json" (largest shipped: 18 KB).
inline constexpr std::size_t kMaxPrefabBytes = 4u << 20;
/// A scene file "Scenes/<name>.scene.json" (largest shipped: 30 KB).
inline constexpr std::size_t kMaxSceneBytes = 8u << 20;
/// A headless script (the test scripts are a few KB).
inline constexpr std::size_t kMaxScriptBytes = 4u << 20;
/// A PNG picture (largest shipped: 8 KB).
inline constexpr std::size_t kMaxPngBytes = 16u << 20;

// ---- structure ----
/// Arrays and objects inside one another in any JSON file (deepest shipped: 23).
inline constexpr int kMaxJsonDepth = 256;
/// Nodes inside one another ("children" in "children") in one prefab or scene file (deepest
/// shipped: 8).
inline constexpr int kMaxNodeDepth = 64;
/// Prefab instances inside prefab instances (deepest shipped: 2, an enemy's body in a level's enemy).
inline constexpr int kMaxPrefabNesting = 16;
/// Children of one node, and root objects of one scene (most shipped: 28).
inline constexpr std::size_t kMaxChildrenPerNode = 4096;
/// Steps of one headless script.
inline constexpr std::size_t kMaxScriptSteps = 100000;

// ---- pictures ----
/// Width and height of a picture, in pixels (largest shipped: 256).
inline constexpr std::int64_t kMaxPictureSide = 8192;

// ---- numbers: finite, and within these magnitudes ----
/// A node's position, in metres (farthest shipped: 50).
inline constexpr double kMaxPosition = 1e5;
/// A node's rotation, in degrees per axis (largest shipped: 180).
inline constexpr double kMaxAngle = 1e5;
/// A node's scale per axis (largest shipped: 200).
inline constexpr double kMaxScale = 1e4;
/// Any number field of a component: radii, forces, speeds, times, colours (largest shipped: 400).
inline constexpr double kMaxFieldValue = 1e6;
/// Game seconds: a script step's time, --seconds (which must also be at least kMinSeconds).
inline constexpr double kMaxSeconds = 1e6;
inline constexpr double kMinSeconds = 0.001;
/// --dt, the headless frame length in seconds.
inline constexpr double kMinFrameSeconds = 0.0001;
inline constexpr double kMaxFrameSeconds = 1.0;
/// A screen position of a script step, in pixels.
inline constexpr double kMaxScreenCoordinate = 1e6;
/// --frames.
inline constexpr long long kMaxFrames = 1000000000LL;
/// --levels.
inline constexpr long long kMaxLevels = 1000000LL;
/// --fps, the window's frame rate cap in Hz (0: none).
inline constexpr long long kMaxFps = 1000;
/// Either side of --size, in pixels.
inline constexpr int kMaxScreenSide = 16384;

} // namespace engine::limits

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
/// A replay (--replay): an hour's session at 60 Hz is about 11 MB. A replay is read whole before
/// its first frame: 48 MB take 2.6 s and 1.3 GB here, so the limit stays well below that.
inline constexpr std::size_t kMaxReplayBytes = 32u << 20;

// ---- what the game writes ----
/// One dump line of a trace (a dump of the whole game scene: about 1.3 MB); a larger one is cut.
inline constexpr std::size_t kMaxDumpBytes = 8u << 20;
/// All dump lines of one trace together (about 25 dumps of the whole game scene); later dumps are
/// not made.
inline constexpr std::size_t kMaxDumpTotalBytes = 32u << 20;
/// A whole trace (150 levels of the autoplayer: about 16 MB); the trace stops there.
inline constexpr std::size_t kMaxTraceBytes = 256u << 20;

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
/// Inputs of one frame of a replay (a second-long frame of mouse moves has about 100).
inline constexpr std::size_t kMaxReplayInputsPerFrame = 1024;
/// Asset records of a replay (a session reads about 60 stored files).
inline constexpr std::size_t kMaxReplayAssets = 4096;
/// Frames of a replay (an hour at 240 Hz is 864,000).
inline constexpr long long kMaxReplayFrames = 1000000;
/// A text of a replay (a key, a dump target, the game's version), in bytes.
inline constexpr std::size_t kMaxReplayTextBytes = 256;
/// A log line a replay keeps, in bytes.
inline constexpr std::size_t kMaxReplayLogBytes = 4096;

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
/// Game seconds: a script step's time, --seconds, and the length of a headless run of --frames
/// (an hour; --seconds must also be at least kMinSeconds).
inline constexpr double kMaxSeconds = 3600.0;
inline constexpr double kMinSeconds = 0.001;
/// --dt, the headless frame length in seconds.
inline constexpr double kMinFrameSeconds = 0.0001;
inline constexpr double kMaxFrameSeconds = 1.0;
/// A screen position of a script step, in pixels.
inline constexpr double kMaxScreenCoordinate = 1e6;
/// A screen position or the screen size of a replay, in pixels.
inline constexpr double kMaxReplayCoordinate = 1e5;
/// --frames.
inline constexpr long long kMaxFrames = 1000000000LL;
/// --levels.
inline constexpr long long kMaxLevels = 1000000LL;
/// --runs, the play report's runs of the autoplayer.
inline constexpr long long kMaxReportRuns = 1000;
/// --fps, the window's frame rate cap in Hz (0: none).
inline constexpr long long kMaxFps = 1000;
/// Either side of --size, in pixels.
inline constexpr int kMaxScreenSide = 16384;

} // namespace engine::limits

#pragma once

namespace engine {

/// Mesa's software OpenGL allocates and frees several MB every frame; with glibc's default
/// thresholds each such block is a fresh mmap and munmap. Raising the mmap and trim thresholds
/// keeps those blocks in the heap (30-40 % of the frame time here). Call once at start, before
/// the window opens. Returns false when the allocator refused a setting (not glibc, sanitizers).
bool TuneAllocatorForSoftwareGl();

} // namespace engine

#pragma once
// Bullet's memory, taken from plain malloc.
//
// Bullet asks for every block (shapes, tree nodes, arrays) aligned to 16 bytes, and its default
// allocator gets that by taking size + 23 bytes from malloc and keeping the start in a header
// before the block it hands out: a 56-byte tree node costs a 96-byte chunk. glibc's malloc
// already aligns to 16, so the process installs an allocator that passes such requests straight
// to malloc (and larger alignments to aligned_alloc). It is installed by a static initializer
// that runs before any other in the program, so no block is ever freed by a function other than
// the one matching its allocator, and it never changes afterwards.
namespace engine::detail {

/// True once the allocator is in place (always, in a program that links the physics). Calling it
/// also makes sure the linker keeps the installer.
bool BulletAllocatorInstalled();

} // namespace engine::detail

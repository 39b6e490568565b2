#pragma once

// The fence the raster child puts around itself before it reads its first
// request: a face may make the SVG library misbehave in any way, and then the
// worst it may do is to end the child.
//
// - Limits: no core files; no file may grow (RLIMIT_FSIZE 0, SIGXFSZ ignored, so
//   a write just fails); at most raster_child_descriptors descriptors; an
//   address space of the given size (left off in sanitizer builds, whose shadow
//   memory needs terabytes); CPU time, raised by each request to what it may
//   cost (raise_cpu_allowance). Each limit is only ever lowered, soft and hard
//   alike: where the limit the child inherited is already lower (a session
//   under `ulimit -v` or `ulimit -n`), that one is the stricter and stays, and
//   the fence goes up all the same. The inherited soft CPU limit is a ceiling
//   that no allowance passes.
// - A system-call filter: the library must read fonts, fontconfig's
//   configuration and caches, which lie in many folders, so reading stays open;
//   what is refused is everything that changes a file or folder (opening for
//   writing, creating, truncating, removing, renaming, linking, changing modes
//   or owners), every new socket (no network), starting programs or processes
//   (threads stay allowed: the library draws some filters on several), and
//   signals to other processes. A refused call fails with an error, so a
//   library that tries to write its font cache simply does without it.
//
// Called once by the child's main thread while it is the only thread. Not
// offered: a way to lift any of it again.

#include <cstdint>
#include <expected>
#include <string>

namespace quillmere_core::svg {

// Whether the fence limits the address space: not in sanitizer builds, whose
// shadow memory needs terabytes of it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool address_space_limited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool address_space_limited = false;
#else
inline constexpr bool address_space_limited = true;
#endif
#else
inline constexpr bool address_space_limited = true;
#endif

// The most descriptors the child may hold open at once.
inline constexpr std::uint64_t raster_child_descriptors = 256;

// The text says which part could not be put up ("no address space limit:
// Operation not permitted"); a stricter environment is never the reason.
std::expected<void, std::string> apply_raster_fence(std::uint64_t address_space_bytes);

// Lets the process use `seconds` more CPU time from now, but never past the
// soft CPU limit it had before the fence nor past the hard one; beyond it the
// system stops the process (SIGXCPU).
void raise_cpu_allowance(std::uint32_t seconds);

}  // namespace quillmere_core::svg

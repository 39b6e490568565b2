#pragma once

// For tests: a count of the host memory blocks that Vulkan (the loader, the layers
// and the driver) holds, taken through the allocator Vulkan is handed. A frame path
// that keeps nothing leaves the count where it was, whatever the frame costs.
//
// Process-wide; any thread may read the count. Counted are the instances made after
// count_host_allocations() (and everything made on them); Vulkan's own uses of
// malloc that bypass the allocator are not seen.

#include <cstdint>

namespace quillmere_platform::gpu::test_support {

// Instances made from now on allocate through the counting allocator. Call it
// before the test's first instance; calling it again changes nothing.
void count_host_allocations();

struct HostAllocations {
  std::int64_t blocks = 0;
  std::int64_t bytes = 0;
  bool operator==(const HostAllocations&) const = default;
};

// The blocks (and their bytes) allocated and not yet freed.
HostAllocations live_host_allocations();

// The same once it has stayed put for a moment (for at most two seconds): the
// driver's own threads free some blocks of finished work a little after the work
// is reported done. Call it after waiting for the GPU.
HostAllocations settled_host_allocations();

}  // namespace quillmere_platform::gpu::test_support

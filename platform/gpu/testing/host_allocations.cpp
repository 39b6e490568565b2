/*
 * Provides Vulkan host allocation callbacks that count live blocks and their requested bytes in
 * two process-wide atomics. A header just before each block records where malloc's block starts
 * and the requested size, so release and reallocate can undo the counts and free the right
 * pointer. count_host_allocations hands the callbacks to instances made later, and
 * settled_host_allocations polls the counts until they stop changing.
 */
#include "platform/gpu/testing/host_allocations.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/gpu/vulkan_objects.hpp"

namespace quillmere_platform::gpu::test_support {
namespace {

std::atomic<std::int64_t> live_blocks{0};
std::atomic<std::int64_t> live_bytes{0};

// Lies just before each block handed out: where malloc's block starts and how
// many bytes were asked for.
struct Header {
  void* start;
  std::size_t size;
};

Header* header_of(void* block) { return static_cast<Header*>(block) - 1; }

// A block of 0 bytes is a block too: the driver asks for some and takes none back
// as having failed.
void* VKAPI_CALL allocate(void*, std::size_t size, std::size_t alignment, VkSystemAllocationScope) {
  // Raising the alignment to the header's keeps the header aligned. The mask below needs a power
  // of two, which Vulkan alignments are.
  alignment = std::max(alignment, alignof(Header));
  // The extra alignment bytes leave room to round up past the header. With a 16-byte header and
  // alignment 64, malloc at 0x1000 gives after_header 0x1010, the block lands at 0x1040, and its
  // header fills 0x1030 to 0x1040.
  void* start = std::malloc(sizeof(Header) + alignment + size);
  if (!start) return nullptr;
  auto after_header = reinterpret_cast<std::uintptr_t>(start) + sizeof(Header);
  auto* block = reinterpret_cast<void*>((after_header + alignment - 1) & ~(std::uintptr_t{alignment} - 1));
  *header_of(block) = {start, size};
  ++live_blocks;
  live_bytes += static_cast<std::int64_t>(size);
  return block;
}

void VKAPI_CALL release(void*, void* block) {
  if (!block) return;
  // The header is copied out first because it lives inside the memory that is freed below.
  Header header = *header_of(block);
  --live_blocks;
  live_bytes -= static_cast<std::int64_t>(header.size);
  std::free(header.start);
}

void* VKAPI_CALL reallocate(void* user, void* original, std::size_t size, std::size_t alignment,
                            VkSystemAllocationScope scope) {
  if (!original) return allocate(user, size, alignment, scope);
  // A non-null original with size 0 is freed, and null is returned.
  if (size == 0) {
    release(user, original);
    return nullptr;
  }
  void* block = allocate(user, size, alignment, scope);
  if (!block) return nullptr;  // the original stays, as Vulkan expects
  // Only the smaller of the recorded old size and the new size is copied.
  std::memcpy(block, original, std::min(size, header_of(original)->size));
  release(user, original);
  return block;
}

const VkAllocationCallbacks counting_allocator{nullptr, allocate, reallocate, release, nullptr, nullptr};

}  // namespace

void count_host_allocations() { detail::set_instance_allocator(&counting_allocator); }

HostAllocations live_host_allocations() { return {live_blocks.load(), live_bytes.load()}; }

HostAllocations settled_host_allocations() {
  HostAllocations last = live_host_allocations();
  int unchanged = 0;
  // This takes up to 100 readings 20 ms apart, at most two seconds, and stops after three
  // unchanged readings in a row, that is 60 ms of stability.
  for (int reading = 0; reading < 100 && unchanged < 3; ++reading) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    HostAllocations now = live_host_allocations();
    unchanged = now == last ? unchanged + 1 : 0;
    last = now;
  }
  return last;
}

}  // namespace quillmere_platform::gpu::test_support

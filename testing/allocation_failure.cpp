/*
 * Replaces every global operator new and delete with ones over malloc, posix_memalign and free.
 * While armed, they count allocations and fail the chosen ones. AllocationFailure's factories call
 * arm to write the shared atomics, and every allocation passes through fails, which decides by
 * position since arming or by requested size. A failed throwing form raises std::bad_alloc and a
 * failed nothrow form returns null. Disarming only turns the mode off, so counted and failed keep
 * their values until the next arming resets them.
 */
#include "testing/allocation_failure.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace quillmere_testing {

namespace {

// Off lets allocations through uncounted; Count fails by an allocation's 1-based number since
// arming, Size by its requested bytes.
enum class Mode : int { Off, Count, Size };

// The arming, read by every allocation of every thread. Plain atomics only: the
// allocator may be entered before any static object is made.
std::atomic<int> mode{static_cast<int>(Mode::Off)};
std::atomic<bool> keep_failing{false};
std::atomic<std::size_t> threshold{0};  // the count or the size
std::atomic<std::size_t> seen{0};
std::atomic<std::size_t> failures{0};

void arm(Mode how, std::size_t value, AfterFailure after) {
  // The mode goes off first and on last, so a new arming is published only once its counters and
  // threshold are written; the final store pairs with the acquire load in fails.
  mode.store(static_cast<int>(Mode::Off));
  seen.store(0);
  failures.store(0);
  threshold.store(value);
  keep_failing.store(after == AfterFailure::KeepFailing);
  mode.store(static_cast<int>(how));
}

// Whether this allocation is to fail.
bool fails(std::size_t size) {
  const auto how = static_cast<Mode>(mode.load(std::memory_order_acquire));
  if (how == Mode::Off) return false;
  const std::size_t number = seen.fetch_add(1) + 1;
  bool hit = false;
  if (how == Mode::Count) {
    // Threshold 3 fails allocation 3 alone, or 3, 4, 5 and on with keep_failing; fetch_add gives
    // each number to one thread, so a single hit needs no further check.
    hit = keep_failing.load() ? number >= threshold.load() : number == threshold.load();
  } else {
    hit = size >= threshold.load();
  }
  if (!hit) return false;
  failures.fetch_add(1);
  if (!keep_failing.load() && how == Mode::Size) {
    // Only the first allocation of the size fails, even when threads race for it.
    int expected = static_cast<int>(Mode::Size);
    if (!mode.compare_exchange_strong(expected, static_cast<int>(Mode::Off))) {
      // A thread that lost the exchange takes back its count and allocates normally.
      failures.fetch_sub(1);
      return false;
    }
  }
  return true;
}

void* allocate(std::size_t size) {
  if (fails(size)) return nullptr;
  // A zero-byte request still gets one byte, so a null from malloc(0) is never taken for a
  // failure.
  return std::malloc(size == 0 ? 1 : size);
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  if (fails(size)) return nullptr;
  const auto align = static_cast<std::size_t>(alignment);
  void* block = nullptr;
  // posix_memalign takes no alignment below sizeof(void*), so 4 is raised to 8 where pointers are
  // 8 bytes; its blocks are released by free like malloc's.
  if (posix_memalign(&block, align < sizeof(void*) ? sizeof(void*) : align, size == 0 ? 1 : size) != 0) return nullptr;
  return block;
}

void* allocate_or_throw(std::size_t size) {
  void* block = allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* allocate_aligned_or_throw(std::size_t size, std::align_val_t alignment) {
  void* block = allocate_aligned(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

AllocationFailure AllocationFailure::at_count(std::size_t nth, AfterFailure after) {
  // 0 is taken as 1: numbers start at 1, so a threshold of 0 would match none.
  arm(Mode::Count, nth == 0 ? 1 : nth, after);
  return AllocationFailure();
}

AllocationFailure AllocationFailure::at_size(std::size_t bytes, AfterFailure after) {
  // With bytes 0 the very next allocation fails, as every size is at least 0.
  arm(Mode::Size, bytes, after);
  return AllocationFailure();
}

AllocationFailure::~AllocationFailure() { disarm(); }

void AllocationFailure::disarm() { mode.store(static_cast<int>(Mode::Off)); }

std::size_t AllocationFailure::counted() const { return seen.load(); }

std::size_t AllocationFailure::failed() const { return failures.load(); }

}  // namespace quillmere_testing

// The replacements: every form the library offers, all over malloc and free, so
// that a block made by one form may be released by any other as the library's own
// may.
void* operator new(std::size_t size) { return quillmere_testing::allocate_or_throw(size); }
void* operator new[](std::size_t size) { return quillmere_testing::allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return quillmere_testing::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return quillmere_testing::allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return quillmere_testing::allocate_aligned_or_throw(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return quillmere_testing::allocate_aligned_or_throw(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return quillmere_testing::allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return quillmere_testing::allocate_aligned(size, alignment);
}

// Every delete ignores its size, alignment or nothrow argument: each block came from malloc or
// posix_memalign, and free releases both.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }

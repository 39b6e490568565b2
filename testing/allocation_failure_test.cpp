/*
 * Tests the arming. Each case arms inside a block and records which allocations threw, then
 * asserts only after the block has disarmed, so GoogleTest's own allocations are neither counted
 * nor failed.
 */
#include "testing/allocation_failure.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>

namespace quillmere_testing {
namespace {

// Keeps a block from being optimised away with the allocation that made it.
void* volatile last_block = nullptr;

// Whether `make` threw std::bad_alloc; what it made is released at once.
template <class Make>
bool fails(Make&& make) {
  try {
    // make runs inside the try, so a bad_alloc from Block's constructor becomes true; made is
    // destroyed on return, which frees its block.
    auto made = make();
    last_block = &made;
    return false;
  } catch (const std::bad_alloc&) {
    return true;
  }
}

// One allocation of `size` bytes through the global operator new, which the
// compiler may not leave out as it may a new-expression's.
struct Block {
  explicit Block(std::size_t size) : data(::operator new(size)) { last_block = data; }
  ~Block() { ::operator delete(data); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  void* data;
};

TEST(AllocationFailure, TheNthAllocationFailsAloneWithBadAlloc) {
  bool results[4] = {};
  std::size_t counted = 0, failed = 0;
  {
    // Allocations 1 and 2 pass, 3 fails, and 4 passes as 4 differs from 3; Count mode stays on
    // after the hit, so all four are counted.
    auto failure = AllocationFailure::at_count(3);
    for (bool& result : results) result = fails([] { return Block(16); });
    counted = failure.counted();
    failed = failure.failed();
  }
  EXPECT_FALSE(results[0]);
  EXPECT_FALSE(results[1]);
  EXPECT_TRUE(results[2]);
  EXPECT_FALSE(results[3]);
  EXPECT_EQ(counted, 4u);
  EXPECT_EQ(failed, 1u);
}

TEST(AllocationFailure, KeepFailingFailsEveryAllocationFromTheNth) {
  bool results[3] = {};
  {
    // Allocation 1 passes, 2 and 3 fail as their numbers are at least 2; the last check runs after
    // the destructor has disarmed.
    auto failure = AllocationFailure::at_count(2, AfterFailure::KeepFailing);
    for (bool& result : results) result = fails([] { return Block(100); });
  }
  EXPECT_FALSE(results[0]);
  EXPECT_TRUE(results[1]);
  EXPECT_TRUE(results[2]);
  EXPECT_FALSE(fails([] { return Block(100); })) << "not disarmed";
}

TEST(AllocationFailure, TheNextAllocationOfTheSizeFailsAndSmallerOnesDoNot) {
  bool small = true, large = false, large_again = true;
  {
    // 1000 bytes is below 1048576 and passes; 2097152 fails and turns the mode off, so the same
    // size then passes.
    auto failure = AllocationFailure::at_size(1 << 20);
    small = fails([] { return Block(1000); });
    large = fails([] { return Block(2 << 20); });
    large_again = fails([] { return Block(2 << 20); });
  }
  EXPECT_FALSE(small);
  EXPECT_TRUE(large);
  EXPECT_FALSE(large_again);
}

TEST(AllocationFailure, EveryFormFailsTheNothrowOnesWithNull) {
  void* plain = nullptr;
  // It starts non-null so the check proves the nothrow call set it.
  void* aligned = reinterpret_cast<void*>(1);
  bool array = false;
  {
    auto failure = AllocationFailure::at_size(1 << 20, AfterFailure::KeepFailing);
    plain = ::operator new(2 << 20, std::nothrow);
    aligned = ::operator new (2 << 20, std::align_val_t{64}, std::nothrow);
    array = fails([] { return std::make_unique<char[]>(2 << 20); });
  }
  EXPECT_EQ(plain, nullptr);
  EXPECT_EQ(aligned, nullptr);
  EXPECT_TRUE(array);
  // After disarming, a 256-byte alignment reaches posix_memalign unchanged.
  void* made = ::operator new (256, std::align_val_t{256});
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(made) % 256, 0u);
  ::operator delete (made, std::align_val_t{256});
}

TEST(AllocationFailure, AllocationsOfOtherThreadsFailToo) {
  std::atomic<bool> failed_there = false;
  {
    auto failure = AllocationFailure::at_size(1 << 20);
    // The arming lives in process-wide atomics, so this thread's allocation fails too; join comes
    // before the scope disarms.
    std::thread([&] { failed_there = fails([] { return Block(2 << 20); }); }).join();
  }
  EXPECT_TRUE(failed_there);
}

}  // namespace
}  // namespace quillmere_testing

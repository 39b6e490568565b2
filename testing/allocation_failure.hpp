#pragma once
// For tests: allocations through the global operator new made to fail, the way
// they fail when the process runs out of memory (std::bad_alloc from the
// throwing forms, a null pointer from the nothrow ones).
//
// Linking quillmere_testing_allocations replaces the global operator new and
// delete of the whole executable (every form: arrays, sizes, alignments,
// nothrow) by ones over malloc and free, which count and, while an
// AllocationFailure is alive, fail the allocations it names. Only test
// executables that want this link it. Allocations of every thread are counted
// and may fail while one is armed, so a test arms it around the work it aims at
// (a preparation on its worker included), and drops it before it asserts.
// Allocations through malloc (C libraries: expat, the GPU driver) are never
// touched.
//
//   {
//     auto failure = quillmere_testing::AllocationFailure::at_count(3);  // the third allocation from now
//     auto parsed = parse(text);                                          // sees std::bad_alloc there
//     EXPECT_EQ(failure.failed(), 1u);
//   }                                                                     // disarmed
//
// One AllocationFailure at a time. Any thread may be the one whose allocation
// fails; making and dropping one is for one thread.

#include <cstddef>

namespace quillmere_testing {

// What comes after the first allocation that fails.
enum class AfterFailure {
  Disarm,       // that one alone fails: memory was short for one large block
  KeepFailing,  // every later one fails too: memory is gone
};

class AllocationFailure {
 public:
  // The `nth` allocation from now (1: the very next one) fails.
  static AllocationFailure at_count(std::size_t nth, AfterFailure after = AfterFailure::Disarm);
  // The next allocation of at least `bytes` fails.
  static AllocationFailure at_size(std::size_t bytes, AfterFailure after = AfterFailure::Disarm);

  AllocationFailure(const AllocationFailure&) = delete;
  AllocationFailure& operator=(const AllocationFailure&) = delete;
  ~AllocationFailure();  // disarms

  // Allocations fail no more (an early end of the arming).
  void disarm();
  // Allocations seen since the arming (those that failed included), and how many failed.
  std::size_t counted() const;
  std::size_t failed() const;

 private:
  AllocationFailure() = default;
};

}  // namespace quillmere_testing

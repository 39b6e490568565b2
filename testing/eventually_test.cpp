#include "testing/eventually.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace quillmere_testing {
namespace {

using namespace std::chrono_literals;

TEST(Eventually, AsksUntilTheConditionHoldsOrTheLimitHasPassed) {
  struct Case {
    int true_from_ask;  // 0: never
    std::chrono::milliseconds limit;
    bool holds;
  };
  const Case cases[] = {
      {1, 0ms, true},    // asked once even with no time at all
      {5, 10s, true},    // asked again until it holds
      {0, 30ms, false},  // never: false once the limit has passed
  };
  for (const auto& c : cases) {
    int asks = 0;
    const auto start = std::chrono::steady_clock::now();
    const bool held = eventually([&] { return ++asks == c.true_from_ask; }, c.limit);
    EXPECT_EQ(held, c.holds) << c.true_from_ask;
    if (c.holds) {
      EXPECT_EQ(asks, c.true_from_ask);
    } else {
      EXPECT_GE(std::chrono::steady_clock::now() - start, c.limit) << "gave up before the limit";
      EXPECT_GE(asks, 2) << "asked at the start and at the limit";
    }
  }
}

}  // namespace
}  // namespace quillmere_testing

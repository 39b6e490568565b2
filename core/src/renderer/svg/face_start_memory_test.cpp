// What every way of drawing a face starts from, when memory runs out: each
// allocation of a face's start made to fail in turn. The metadata, the bounds
// rewrite, the recolour and the cut each end on an error of their own that says
// so; nothing lets an exception out. And renderer creation passes such an error
// on as its own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/src/metadata/parser/parse_metadata.hpp"
#include "core/src/renderer/svg/create_svg_renderer.hpp"
#include "core/src/renderer/svg/face_start.hpp"
#include "core/src/svg/bounds.hpp"
#include "core/src/svg/layers.hpp"
#include "core/src/svg/recolor.hpp"
#include "testing/allocation_failure.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace quillmere_core::renderer::svg {
namespace {

using quillmere_testing::AllocationFailure;
using timing::RendererError;

// Options, a show, a tint and a fill (the recolour), bounds (the rewrite), a
// hand and a sprite (the cut).
const std::string face =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="-100 -100 200 200">)"
    R"(<metadata><quillmere bounds='"frame"' size="90">)"
    R"(<option name="dial" value="#850000"/><option name="glass" value="true"/>)"
    R"(<show id="glass" value="$glass"/><tint id="dial" from="#850000" value="$dial"/>)"
    R"~(<fill id="backdrop" value="darken($dial, 0.5)"/>)~"
    R"(<rotate id="hand" value="$second * 6"/><sprite id="ball" value="$second % 2" glyphs="ball"/>)"
    R"(</quillmere></metadata>)"
    R"(<rect id="frame" x="-100" y="-100" width="200" height="200" fill="none"/>)"
    R"(<rect id="backdrop" x="-100" y="-100" width="200" height="200" fill="#000000"/>)"
    R"(<g id="dial"><circle r="90" fill="#850000"/></g>)"
    R"(<g id="ball_0"><circle r="5"/></g><g id="ball_1"><circle r="5" fill="#ff0000"/></g>)"
    R"(<g id="hand"><rect x="-2" y="-50" width="4" height="50"/></g>)"
    R"(<g id="glass"><circle r="80" fill="#ffffff" opacity="0.2"/></g></svg>)";

const timing::ClockTime noon = *timing::ClockTime::from_fields(2026, 12, 16, 12, 0, 0, 0);

// A window that cannot give its native handles: creation never reaches the GPU
// with these faces.
class HandlelessWindow : public quillmere_platform::window::Window {
 public:
  quillmere_platform::window::InnerSize inner_size() const override { return {320, 200}; }
  quillmere_platform::gpu::XlibWindowHandle native_handle() const override { return {}; }
};

bool says_out_of_memory(const std::string& error) {
  return error.find("ut of memory") != std::string::npos;  // "Out of memory while ..." or the reader's
}

// The allocations of one whole start of `svg`, or its error.
std::expected<std::size_t, std::string> allocations_of_start(std::string_view svg) {
  auto counting = AllocationFailure::at_count(SIZE_MAX);
  auto start = start_face(svg, {}, noon);
  if (!start) return std::unexpected(std::move(start.error()));
  return counting.counted();
}

// A start of `svg` with its `nth` allocation made to fail: what it gave (none
// when std::bad_alloc came out of it) and how many allocations failed.
struct FailedStart {
  std::optional<std::expected<FaceStart, std::string>> start;
  std::size_t failed = 0;
};

FailedStart start_failing_at(std::string_view svg, std::size_t nth) {
  FailedStart outcome;
  {
    auto failure = AllocationFailure::at_count(nth);
    try {
      outcome.start.emplace(start_face(svg, {}, noon));
    } catch (const std::bad_alloc&) {}
    outcome.failed = failure.failed();
  }
  return outcome;
}

TEST(FaceStartMemory, EachAllocationThatFailsEndsTheStartOnAnErrorThatSaysSo) {
  const auto allocations = allocations_of_start(face);
  ASSERT_TRUE(allocations.has_value()) << allocations.error();
  ASSERT_GT(*allocations, 100u);
  std::set<std::string> errors;
  for (std::size_t nth = 1; nth <= *allocations; ++nth) {
    const auto [start, failed] = start_failing_at(face, nth);
    ASSERT_TRUE(start.has_value()) << "allocation " << nth << " let std::bad_alloc out";
    if (failed == 0) {  // past the last allocation (the first start also made what is kept for later ones)
      ASSERT_TRUE(start->has_value()) << start->error();
      break;
    }
    // A line of the log that could not be made is no failure of the start.
    if (start->has_value()) continue;
    ASSERT_TRUE(says_out_of_memory(start->error())) << "allocation " << nth << ": " << start->error();
    std::string error = start->error();
    if (error.find(" at line ") != std::string::npos) error = error.substr(0, error.find(" at line "));
    errors.insert(error);
  }
  // Each step's own text came up at least once.
  for (std::string_view text :
       {metadata::metadata_out_of_memory_text, quillmere_core::svg::bounds_out_of_memory_text,
        quillmere_core::svg::recolor_out_of_memory_text, quillmere_core::svg::cut_out_of_memory_text}) {
    EXPECT_TRUE(errors.contains(std::string(text))) << text;
  }
  EXPECT_TRUE(errors.contains("Failed to parse SVG: out of memory"));
}

// The built-in face, with one allocation in every few hundred made to fail.
TEST(FaceStartMemory, TheBuiltInFaceEndsItsStartOnAnErrorThatSaysSoWhereverMemoryRunsOut) {
  const std::string_view builtin = quillmere_windows::face::frostvale_svg_text();
  const auto allocations = allocations_of_start(builtin);
  ASSERT_TRUE(allocations.has_value()) << allocations.error();
  const std::size_t step = std::max<std::size_t>(1, *allocations / 300);
  for (std::size_t nth = 1; nth <= *allocations; nth += step) {
    const auto start = start_failing_at(builtin, nth).start;
    ASSERT_TRUE(start.has_value()) << "allocation " << nth << " let std::bad_alloc out";
    if (!start->has_value()) {
      EXPECT_TRUE(says_out_of_memory(start->error())) << nth << ": " << start->error();
    }
  }
}

TEST(FaceStartMemory, CreationEndsOnTheOutOfMemoryErrorOfTheStep) {
  // The face's own copy inside the reader is the first allocation this large.
  const std::string large_face = face.substr(0, face.size() - 6) + "<!--" + std::string(1 << 20, '-') + "--></svg>";
  std::optional<std::expected<PendingSvgRenderer, RendererError>> made;
  {
    auto failure = AllocationFailure::at_size(1 << 20);
    made.emplace(create_svg_renderer(large_face, {}, std::make_shared<HandlelessWindow>()));
  }
  ASSERT_FALSE(made->has_value());
  EXPECT_EQ(made->error().kind, RendererError::Kind::Failed);
  EXPECT_THAT(made->error().message,
              ::testing::MatchesRegex("Failed to parse SVG: out of memory( at line [0-9]+, column [0-9]+)?"));
}

}  // namespace
}  // namespace quillmere_core::renderer::svg

/*
 * Tests that the byte reckoning behind `split_into_layers_within` matches the texts
 * `split_into_layers` really makes. It also checks that a cut multiplying a large description is
 * refused as TooLarge, that text which does not parse is reported as Unparsable, and how
 * `format_memory_size` writes sizes. `CutCase` bundles the inputs of one cut.
 */
#include "core/src/svg/layer_text_budget.hpp"

#include <gtest/gtest.h>

#include "core/src/svg/layers.hpp"
#include "core/src/svg/memory_size.hpp"

namespace quillmere_core::svg {
namespace {

struct CutCase {
  const char* name;
  std::string_view text;
  std::vector<std::string> remove_ids;
  std::vector<std::string> remove_prefixes;
  std::vector<CutPoint> cuts;
};

// The reckoning must match the texts the cut really makes, byte for byte: a limit
// of exactly their size passes, one byte less refuses.
TEST(LayerTextBudget, ReckonsExactlyTheBytesOfTheLayerTexts) {
  // The cases cover a pivot inside a removed hand and a removed tspan inside a drawable text. They
  // also include a decoy "m" inside metadata, which cut points skip, the frame prefix "ball"
  // matching ball_1 and ball_0 but not ball_top, a repeated cut point and an absent id.
  const std::vector<CutCase> cases = {
      {"no cut points", "<svg><rect/><g id='hide'><path/></g><circle/></svg>", {"hide"}, {}, {}},
      {"two hands with a pivot nested in the first",
       "<svg><defs><path id='d'/></defs><rect/><g id='hour'><path/><circle id='pivot'/></g><g id='minute'/>"
       "<text>12</text></svg>",
       {"hour", "pivot", "minute"},
       {},
       {{false, "hour"}, {false, "minute"}}},
      {"a removed group inside a drawable",
       "<svg><text>a<tspan id='gone'>b</tspan>c</text><g id='hand'/><rect/></svg>",
       {"gone", "hand"},
       {},
       {{false, "hand"}}},
      {"sprite frames, a decoy, metadata and a backward cut point",
       "<svg><metadata><g id='m'/></metadata><rect/><g id='m'/><g id='ball_1'/><rect/><g id='ball_0'/>"
       "<g id='ball_top'><rect/></g><path/></svg>",
       {"m"},
       {"ball"},
       {{false, "m"}, {true, "ball"}, {false, "m"}, {false, "absent"}}},
  };
  for (const CutCase& c : cases) {
    auto layers = split_into_layers(c.text, c.remove_ids, c.remove_prefixes, c.cuts);
    ASSERT_TRUE(layers) << c.name;
    std::uint64_t bytes = 0;
    // A layer with no text counts as zero bytes.
    for (const auto& layer : *layers) bytes += layer ? layer->size() : 0;

    // A limit of exactly the real bytes must pass with the same layers, and one byte less must
    // fail, so the reckoning is exact rather than an upper bound.
    auto exact = split_into_layers_within(c.text, c.remove_ids, c.remove_prefixes, c.cuts, bytes);
    ASSERT_TRUE(exact) << c.name << ": " << exact.error().message;
    EXPECT_EQ(*exact, *layers) << c.name;
    auto short_by_one = split_into_layers_within(c.text, c.remove_ids, c.remove_prefixes, c.cuts, bytes - 1);
    ASSERT_FALSE(short_by_one) << c.name;
    EXPECT_EQ(short_by_one.error().failure, CutFailure::TooLarge) << c.name;
    EXPECT_EQ(short_by_one.error().message, layer_text_refusal(bytes, bytes - 1)) << c.name;
  }
}

TEST(LayerTextBudget, ACutThatMultipliesTheTextIsRefusedBeforeAnyTextIsMade) {
  // What is neither removed nor drawable stays in every layer: 100 KB of
  // description under 3,000 interleaved hands would make 3,001 copies of it.
  std::string text = "<svg><desc>" + std::string(100'000, 'x') + "</desc>";
  std::vector<std::string> ids;
  std::vector<CutPoint> cuts;
  for (int i = 0; i < 3000; ++i) {
    ids.push_back("h" + std::to_string(i));
    cuts.push_back({false, ids.back()});
    text += "<g id='" + ids.back() + "'/><rect width='1' height='1'/>";
  }
  text += "</svg>";
  auto layers = split_into_layers_within(text, ids, {}, cuts, max_layer_text_bytes);
  ASSERT_FALSE(layers);
  EXPECT_EQ(layers.error().failure, CutFailure::TooLarge);
  // 3,001 texts of a little over 100,000 bytes each come to about 300,000,000 bytes, which in
  // units of 1024 is written as 286.3 MB.
  EXPECT_EQ(layers.error().message, "The face needs 286.3 MB of layer text; the limit is 256 MB");
}

TEST(LayerTextBudget, AnUnparsableTextIsNotTakenForATooLargeOne) {
  // A limit of 0 would refuse any text, so getting Unparsable shows the parse is checked before
  // any size.
  auto layers = split_into_layers_within("<svg><g></svg>", {}, {}, {}, 0);
  ASSERT_FALSE(layers);
  EXPECT_EQ(layers.error().failure, CutFailure::Unparsable);
  EXPECT_TRUE(layers.error().message.starts_with("Failed to parse SVG: ")) << layers.error().message;
}

TEST(MemorySize, WritesTheLargestUnitWithOneFractionDigit) {
  const std::vector<std::pair<std::uint64_t, std::string_view>> cases = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1 KB"},
      {1536, "1.5 KB"},
      {(std::uint64_t{1} << 20) - 1, "1 MB"},  // 1023.999 KB rounds up into the next unit
      {std::uint64_t{256} << 20, "256 MB"},
      {std::uint64_t{2} << 30, "2 GB"},
      {static_cast<std::uint64_t>(12.3 * (1 << 30)), "12.3 GB"},
      {std::uint64_t{5} << 40, "5 TB"},
      {~std::uint64_t{0}, "16 EB"},
  };
  // Sizes below 1024 are written in bytes, and the largest 64-bit value is written as "16 EB".
  for (const auto& [bytes, text] : cases) EXPECT_EQ(format_memory_size(bytes), text) << bytes;
}

}  // namespace
}  // namespace quillmere_core::svg

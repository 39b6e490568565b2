// Face files are untrusted: whatever the bytes, the reader gives a ClockMetadata
// or an error text of one of its known forms, and never crashes or hangs.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "core/src/metadata/parser/parse_metadata.hpp"

namespace quillmere_core::metadata {
namespace {

std::string read_fixture(const char* path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << path;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The beginnings a failed read may have: the XML parse, the report, the bounds
// rewrite and the marker pass.
::testing::AssertionResult is_known_outcome(const std::expected<ClockMetadata, std::string>& outcome) {
  if (outcome) return ::testing::AssertionSuccess();
  const std::string& error = outcome.error();
  for (std::string_view start : {"Failed to parse SVG: ", "Errors in the clock metadata:\n",
                                 "Failed to parse SVG for markers: ", "viewBox must be four numbers", "Element '",
                                 "Pivot marker '", "Anchor marker '", "Marker '"}) {
    if (error.starts_with(start)) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "unexpected error text: " << error;
}

TEST(BadInput, EveryPrefixOfAFaceGivesAResultOrAnError) {
  const std::string face = read_fixture("testdata/every_tag.svg");
  ASSERT_FALSE(face.empty());
  for (std::size_t length = 0; length <= face.size(); ++length) {
    auto outcome = parse_metadata(std::string_view(face).substr(0, length), {});
    ASSERT_TRUE(is_known_outcome(outcome)) << "prefix of " << length << " bytes";
  }
  EXPECT_TRUE(parse_metadata(face, {}).has_value());
}

TEST(BadInput, FacesWithFlippedBytesGiveAResultOrAnError) {
  const std::string face = read_fixture("testdata/every_tag.svg");
  ASSERT_FALSE(face.empty());
  std::mt19937 random(20261216);
  std::uniform_int_distribution<std::size_t> position(0, face.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> flips(1, 4);
  // Mostly printable replacements, so that many mangled faces still parse as XML
  // and reach the tag readers, formulas and markers.
  const std::string_view printable = " \"'<>/=#$%&;()*+-.,0123456789_abcdefghijklmnopqrstuvwxyzABCXYZ";
  std::uniform_int_distribution<std::size_t> printable_index(0, printable.size() - 1);
  int reached_the_end = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string mangled = face;
    for (int flip = flips(random); flip > 0; --flip) {
      std::size_t at = position(random);
      mangled[at] = round % 3 == 0 ? static_cast<char>(byte(random)) : printable[printable_index(random)];
    }
    auto outcome = parse_metadata(mangled, {});
    ASSERT_TRUE(is_known_outcome(outcome)) << "round " << round;
    if (outcome) ++reached_the_end;
  }
  // Make sure the mangling does not only ever break the XML.
  EXPECT_GT(reached_the_end, 100);
}

TEST(BadInput, HugeAndDeepFacesAreRefusedOrReadWithoutCrashing) {
  std::string deep = "<svg><metadata><quillmere>";
  for (int i = 0; i < 100000; ++i) deep += "<g>";
  for (int i = 0; i < 100000; ++i) deep += "</g>";
  deep += "</quillmere></metadata></svg>";
  EXPECT_TRUE(is_known_outcome(parse_metadata(deep, {})));

  std::string long_formula = "<svg><quillmere><rotate id='h' value='";
  for (int i = 0; i < 20000; ++i) long_formula += "(";
  long_formula += "1";
  for (int i = 0; i < 20000; ++i) long_formula += ")";
  long_formula += "'/></quillmere></svg>";
  EXPECT_TRUE(is_known_outcome(parse_metadata(long_formula, {})));
}

}  // namespace
}  // namespace quillmere_core::metadata

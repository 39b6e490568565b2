// The XML reader when memory runs out: every allocation of a parse made to fail
// in turn, alone or with all that follow it. Each gives the reader's out-of-memory
// error; none lets an exception out (expat, a C library, stands between the
// handlers and the caller, so one passing through it would end the process).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/src/svg/xml/document.hpp"
#include "testing/allocation_failure.hpp"

namespace quillmere_core::svg::xml {
namespace {

using quillmere_testing::AfterFailure;
using quillmere_testing::AllocationFailure;
using ::testing::MatchesRegex;

// A text that takes every handler of the reader: a document type with entities
// (the nesting check), a processing instruction, comments, namespaces, prefixed
// attributes, decoded attribute values and texts, a long text and nesting.
std::string every_kind_of_node() {
  std::string text =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE svg [<!ENTITY inner \"a &amp; b\"><!ENTITY outer \"&inner; and &inner;\">]>\n"
      "<!-- a face -->\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:q=\"urn:quillmere\" width=\"100\" height=\"100\">"
      "<?target some data?>"
      "<metadata><q:quillmere q:size=\"90\"><q:rotate id=\"hand\" value=\"$second &lt; 30\"/></q:quillmere></metadata>"
      "<g id=\"hand\" style=\"fill:&#x23;ff0000\"><rect width=\"4\" height=\"40\"/>&outer;</g>";
  for (int i = 0; i < 40; ++i) text += "<g id=\"g" + std::to_string(i) + "\"><circle r=\"" + std::to_string(i) + "\"/>";
  text += std::string(70000, 'x');  // a text longer than a block of stored texts
  for (int i = 0; i < 40; ++i) text += "</g>";
  text += "<![CDATA[ <raw> ]]></svg>\n";
  return text;
}

// The allocations of one whole parse.
std::size_t allocations_of(const std::string& text) {
  auto counting = AllocationFailure::at_count(SIZE_MAX);
  const auto parsed = Document::parse(text);
  const std::size_t counted = counting.counted();
  EXPECT_TRUE(parsed.has_value()) << parsed.error();
  return counted;
}

TEST(XmlDocumentMemory, EachAllocationThatFailsFailsTheParseWithOutOfMemory) {
  const std::string text = every_kind_of_node();
  const std::size_t allocations = allocations_of(text);
  ASSERT_GT(allocations, 20u);
  for (std::size_t nth = 1; nth <= allocations; ++nth) {
    std::optional<std::expected<Document, std::string>> parsed;
    std::size_t failed = 0;
    {
      auto failure = AllocationFailure::at_count(nth);
      parsed.emplace(Document::parse(text));
      failed = failure.failed();
    }
    if (failed == 0) {  // past the last allocation
      ASSERT_TRUE(parsed->has_value()) << parsed->error();
      break;
    }
    ASSERT_FALSE(parsed->has_value()) << "allocation " << nth << " failed, yet the parse gave a document";
    ASSERT_THAT(parsed->error(), MatchesRegex("out of memory( at line [0-9]+, column [0-9]+)?")) << nth;
  }
}

// Texts and attribute values that entities make long: the reader's handlers
// then make the only large allocations, far larger than the source's copy.
TEST(XmlDocumentMemory, MemoryThatRunsOutInAHandlerFailsThereWithItsLineAndColumn) {
  const std::string entity = "<!DOCTYPE svg [<!ENTITY big \"" + std::string(1000, 'x') + "\">]>\n";
  std::string references;
  for (int i = 0; i < 200; ++i) references += "&big;";
  struct Case {
    std::string what;
    std::string text;
  };
  const Case cases[] = {
      {"a text", entity + "<svg>\n  <g>" + references + "</g></svg>"},
      {"an attribute value", entity + "<svg>\n  <g id=\"" + references + "\"/></svg>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LT(c.text.size(), 100000u);
    std::optional<std::expected<Document, std::string>> parsed;
    std::size_t failed = 0;
    {
      auto failure = AllocationFailure::at_size(100000);
      parsed.emplace(Document::parse(c.text));
      failed = failure.failed();
    }
    EXPECT_EQ(failed, 1u);
    ASSERT_FALSE(parsed->has_value());
    // Where in the line the text ran out depends on how the text grows.
    EXPECT_THAT(parsed->error(), MatchesRegex("out of memory at line 3, column [0-9]+"));
  }
}

TEST(XmlDocumentMemory, MemoryThatIsGoneFailsEitherParseWithoutAnException) {
  const std::string text = every_kind_of_node();
  const std::size_t allocations = allocations_of(text);
  for (std::size_t nth = 1; nth <= allocations; nth += 7) {
    std::optional<std::expected<Document, std::string>> reader, svg;
    {
      auto failure = AllocationFailure::at_count(nth, AfterFailure::KeepFailing);
      reader.emplace(Document::parse(text));
    }
    {
      auto failure = AllocationFailure::at_count(nth, AfterFailure::KeepFailing);
      svg.emplace(parse_svg_document(text));
    }
    ASSERT_FALSE(reader->has_value()) << nth;
    // Its message could not be made: the text short enough to need no memory.
    EXPECT_EQ(reader->error(), "out of memory") << nth;
    ASSERT_FALSE(svg->has_value()) << nth;
    EXPECT_EQ(svg->error(), "out of memory") << nth;
    EXPECT_TRUE(is_out_of_memory_error(svg->error())) << nth;
  }
}

TEST(XmlDocumentMemory, TheSvgParseNamesItselfWhenItsMessageCanBeMade) {
  const std::string text = every_kind_of_node();
  std::optional<std::expected<Document, std::string>> parsed;
  {
    auto failure = AllocationFailure::at_size(60000);  // the copy of the long text
    parsed.emplace(parse_svg_document(text));
  }
  ASSERT_FALSE(parsed->has_value());
  EXPECT_THAT(parsed->error(), MatchesRegex("Failed to parse SVG: out of memory( at line [0-9]+, column [0-9]+)?"));
  EXPECT_TRUE(is_out_of_memory_error(parsed->error()));
  EXPECT_FALSE(is_out_of_memory_error("Failed to parse SVG: mismatched tag at line 1, column 9"));
}

}  // namespace
}  // namespace quillmere_core::svg::xml

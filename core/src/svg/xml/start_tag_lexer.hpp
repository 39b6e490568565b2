#pragma once
// Finds the byte ranges of the attributes in one start tag. The tag has already
// been checked by the XML parser, so this only has to find where things are,
// not whether they are well-formed.

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::svg::xml {

struct LexedAttribute {
  std::string_view qualified_name;  // as written, "prefix:local" or "local"
  ByteRange range;                  // name's first byte to the closing quote, inclusive
  ByteRange value_range;            // between the quotes
};

struct LexedStartTag {
  std::string_view qualified_name;
  std::vector<LexedAttribute> attributes;  // xmlns declarations left out
};

// `tag` is the start tag's text from '<' to its closing '>', found at byte
// `offset` of the source; the ranges returned are offsets into the source.
// Returns false if the bytes do not look like a start tag.
bool lex_start_tag(std::string_view tag, std::size_t offset, LexedStartTag& out);

}  // namespace quillmere_core::svg::xml

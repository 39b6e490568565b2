#pragma once
// How the face reader sees a face text: an XML document in which every element
// with the local name `quillmere` holds tags, and the first of them is the root
// that carries `size` and `bounds`.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::metadata {

namespace xml = svg::xml;

// Document type declarations allowed, no node limit; a failure reads
// "Failed to parse SVG: {}" with the reader's message.
std::expected<xml::Document, std::string> parse_xml_document(std::string_view text);

// The first element whose local name is `quillmere`, wherever it stands.
std::optional<xml::Node> find_metadata_root(const xml::Document& document);

// The tag after `previous` (or the first tag when there is none): the element
// children of every `quillmere` element, the first element's children first.
std::optional<xml::Node> next_metadata_child(const xml::Document& document, std::optional<xml::Node> previous);

// All tags in that order.
std::vector<xml::Node> metadata_tags(const xml::Document& document);

// The prefix under which a tag's message stands in the report: "<{}{}>: " with
// the local name and " id=\"{}\"" when the tag has an id.
std::string tag_message_prefix(xml::Node tag);

}  // namespace quillmere_core::metadata

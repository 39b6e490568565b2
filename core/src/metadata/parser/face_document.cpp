/*
 * Finds the tags of a face. Any element whose local name is quillmere holds tags.
 * next_metadata_child steps from one tag to its next element sibling, then on to the next such
 * element in document index order, and metadata_tags collects every tag by calling it repeatedly.
 * tag_message_prefix gives the label under which a tag's errors are reported.
 */
#include "core/src/metadata/parser/face_document.hpp"

#include <fmt/format.h>

namespace quillmere_core::metadata {
namespace {

constexpr std::string_view metadata_element_name = "quillmere";

// Only the local name is compared, so any namespace prefix matches.
bool is_metadata_element(xml::Node node) { return node.is_element() && node.local_name() == metadata_element_name; }

std::optional<xml::Node> first_element_child_from(std::optional<xml::Node> child) {
  for (; child; child = child->next_sibling()) {
    if (child->is_element()) return child;
  }
  return std::nullopt;
}

// The first tag of the first `quillmere` element at or after index `from`.
std::optional<xml::Node> first_tag_from(const xml::Document& document, std::size_t from) {
  // The scan goes by node index, so a quillmere element with no element children is passed over
  // and the next one is tried.
  for (std::size_t index = from; index < document.size(); ++index) {
    xml::Node node = document.node(index);
    if (!is_metadata_element(node)) continue;
    if (auto tag = first_element_child_from(node.first_child())) return tag;
  }
  return std::nullopt;
}

}  // namespace

std::expected<xml::Document, std::string> parse_xml_document(std::string_view text) {
  return xml::parse_svg_document(text);
}

std::optional<xml::Node> find_metadata_root(const xml::Document& document) {
  for (xml::Node node : document.nodes()) {
    if (is_metadata_element(node)) return node;
  }
  return std::nullopt;
}

std::optional<xml::Node> next_metadata_child(const xml::Document& document, std::optional<xml::Node> previous) {
  if (!previous) return first_tag_from(document, 0);
  // Taking only element siblings skips text, comments and processing instructions between tags.
  if (auto sibling = first_element_child_from(previous->next_sibling())) return sibling;
  // The element holding `previous` is done; go on with the next `quillmere`
  // element in document order, which may lie inside this one's tags.
  std::optional<xml::Node> holder = previous->parent();
  // If there is no parent, the search starts at the document's end and finds nothing, which ends
  // the walk.
  return first_tag_from(document, holder ? holder->index() + 1 : document.size());
}

std::vector<xml::Node> metadata_tags(const xml::Document& document) {
  std::vector<xml::Node> tags;
  for (auto tag = next_metadata_child(document, std::nullopt); tag; tag = next_metadata_child(document, tag)) {
    tags.push_back(*tag);
  }
  return tags;
}

std::string tag_message_prefix(xml::Node tag) {
  std::optional<std::string_view> id = tag.attribute("id");
  if (id) return fmt::format("<{} id=\"{}\">: ", tag.local_name(), *id);
  return fmt::format("<{}>: ", tag.local_name());
}

}  // namespace quillmere_core::metadata

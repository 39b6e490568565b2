#include "core/src/metadata/parser/element_order.hpp"

#include <algorithm>
#include <utility>

namespace quillmere_core::metadata {
namespace {

// The first drawing element for which `matches(id)` holds, outside <metadata>,
// whose tags carry the same ids as the groups they act on.
template <class Matches>
std::size_t first_position(const svg::xml::Document& document, Matches matches) {
  std::size_t index = 0;
  while (index < document.size()) {
    svg::xml::Node node = document.node(index);
    if (!node.is_element()) {
      ++index;
      continue;
    }
    if (auto id = node.attribute("id"); id && matches(*id)) return node.range().start;
    if (node.local_name() == "metadata") {
      index = document.data(index).subtree_end;  // past everything inside it
    } else {
      ++index;
    }
  }
  return no_document_position;
}

}  // namespace

bool is_frame_id(std::string_view id, std::string_view prefix) {
  if (id.size() < prefix.size() + 2 || !id.starts_with(prefix) || id[prefix.size()] != '_') return false;
  std::string_view number = id.substr(prefix.size() + 1);
  return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::size_t element_document_order(const ClockElement& element, const svg::xml::Document& document) {
  if (const auto* sprite = std::get_if<Sprite>(&element.transform)) {
    if (sprite->glyphs) {
      const std::string& marker = sprite->glyphs->marker;
      return first_position(document, [&](std::string_view id) { return id == marker; });
    }
    const std::string& prefix = sprite->frames;
    return first_position(document, [&](std::string_view id) { return is_frame_id(id, prefix); });
  }
  return first_position(document, [&](std::string_view id) { return id == element.id; });
}

void sort_elements_by_document_order(std::vector<ClockElement>& elements,
                                     const svg::xml::Document& document) {
  if (elements.size() < 2) return;
  std::vector<std::pair<std::size_t, ClockElement>> keyed;
  keyed.reserve(elements.size());
  for (ClockElement& element : elements) {
    std::size_t key = element_document_order(element, document);
    keyed.emplace_back(key, std::move(element));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) elements[i] = std::move(keyed[i].second);
}

}  // namespace quillmere_core::metadata

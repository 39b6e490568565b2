#include "core/src/metadata/parser/element_order.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

namespace quillmere_core::metadata {
namespace {

// Calls `visit(id, start)` for each element with an id in document order, with
// the byte where the element starts, until it returns true. Elements inside
// <metadata>, whose tags carry the same ids as the groups they act on, are
// passed over.
template <class Visit>
void visit_drawing_ids(const svg::xml::Document& document, Visit visit) {
  std::size_t index = 0;
  while (index < document.size()) {
    svg::xml::Node node = document.node(index);
    if (!node.is_element()) {
      ++index;
      continue;
    }
    if (auto id = node.attribute("id"); id && visit(*id, node.range().start)) return;
    index = node.local_name() == "metadata" ? document.data(index).subtree_end : index + 1;
  }
}

// Where each id first starts in the drawing, and where the first frame of each
// frame prefix starts, from one walk over the document.
class DocumentPositions {
 public:
  explicit DocumentPositions(const svg::xml::Document& document) {
    visit_drawing_ids(document, [&](std::string_view id, std::size_t start) {
      by_id_.try_emplace(id, start);
      if (auto prefix = frame_prefix(id)) by_frame_prefix_.try_emplace(*prefix, start);
      return false;
    });
  }

  std::size_t of(const ClockElement& element) const {
    if (const auto* sprite = std::get_if<Sprite>(&element.transform)) {
      if (sprite->glyphs) return find(by_id_, sprite->glyphs->marker);
      return find(by_frame_prefix_, sprite->frames);
    }
    return find(by_id_, element.id);
  }

 private:
  using Positions = std::unordered_map<std::string_view, std::size_t>;

  // The one prefix whose frame an id can be: all before the '_' that precedes
  // its trailing digits.
  static std::optional<std::string_view> frame_prefix(std::string_view id) {
    std::size_t digits_start = id.size();
    while (digits_start > 0 && id[digits_start - 1] >= '0' && id[digits_start - 1] <= '9') --digits_start;
    if (digits_start == id.size() || digits_start == 0 || id[digits_start - 1] != '_') return std::nullopt;
    return id.substr(0, digits_start - 1);
  }

  static std::size_t find(const Positions& positions, std::string_view key) {
    auto found = positions.find(key);
    return found == positions.end() ? no_document_position : found->second;
  }

  Positions by_id_;
  Positions by_frame_prefix_;
};

// The first drawing element for which `matches(id)` holds, outside <metadata>.
template <class Matches>
std::size_t first_position(const svg::xml::Document& document, Matches matches) {
  std::size_t position = no_document_position;
  visit_drawing_ids(document, [&](std::string_view id, std::size_t start) {
    if (!matches(id)) return false;
    position = start;
    return true;
  });
  return position;
}

}  // namespace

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

void sort_elements_by_document_order(std::vector<ClockElement>& elements, const svg::xml::Document& document) {
  if (elements.size() < 2) return;
  std::vector<std::pair<std::size_t, ClockElement>> keyed;
  keyed.reserve(elements.size());
  const DocumentPositions positions(document);
  for (ClockElement& element : elements) {
    std::size_t key = positions.of(element);
    keyed.emplace_back(key, std::move(element));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) elements[i] = std::move(keyed[i].second);
}

}  // namespace quillmere_core::metadata

/*
 * Derives from element records what the layer cut removes and where it cuts. element_id_list
 * gathers the ids an element owns. cut_lists collects those ids for every element, each Sprite's
 * frame prefix and then the hidden ids, and adds a cut point only for elements that are not
 * hidden. Hidden ids are matched exactly by a linear search.
 */
#include "core/src/renderer/svg/preparation/layer_cut.hpp"

#include <algorithm>

namespace quillmere_core::renderer::svg {

namespace {

bool is_hidden(const std::string& id, const std::vector<std::string>& hidden) {
  return std::ranges::find(hidden, id) != hidden.end();
}

quillmere_core::svg::CutPoint cut_point(const metadata::ClockElement& element) {
  if (const auto* sprite = std::get_if<metadata::Sprite>(&element.transform)) {
    // A glyph Sprite is cut at its marker id. Only a Sprite without glyphs gets true, paired with
    // its frame prefix.
    if (sprite->glyphs) return {false, sprite->glyphs->marker};
    return {true, sprite->frames};
  }
  // Any other element, such as a Rotate, is cut at its own id.
  return {false, element.id};
}

}  // namespace

std::vector<std::string> element_id_list(const metadata::ClockElement& element) {
  std::vector<std::string> ids{element.id};
  if (const auto* rotate = std::get_if<metadata::Rotate>(&element.transform)) {
    if (rotate->pivot) ids.push_back(*rotate->pivot);
    if (rotate->orbit && rotate->orbit->anchor) ids.push_back(*rotate->orbit->anchor);
  } else if (const auto& glyphs = std::get<metadata::Sprite>(element.transform).glyphs) {
    ids.push_back(glyphs->marker);
  }
  return ids;
}

std::vector<metadata::ClockElement> keep_dynamic_records(const std::vector<metadata::ClockElement>& elements,
                                                         const std::vector<std::string>& hidden) {
  std::vector<metadata::ClockElement> kept;
  for (const auto& element : elements) {
    if (!is_hidden(element.id, hidden)) kept.push_back(element);
  }
  return kept;
}

CutLists cut_lists(const std::vector<metadata::ClockElement>& elements, const std::vector<std::string>& hidden) {
  CutLists lists;
  for (const auto& element : elements) {
    auto ids = element_id_list(element);
    // Hidden elements still contribute their ids and prefixes to the removal lists; only their cut
    // point is left out.
    lists.remove_ids.insert(lists.remove_ids.end(), ids.begin(), ids.end());
    if (const auto* sprite = std::get_if<metadata::Sprite>(&element.transform)) {
      lists.remove_prefixes.push_back(sprite->frames);
    }
    if (!is_hidden(element.id, hidden)) lists.cut_points.push_back(cut_point(element));
  }
  // Hidden ids are appended as given, so an id can appear twice when it also belongs to an
  // element.
  lists.remove_ids.insert(lists.remove_ids.end(), hidden.begin(), hidden.end());
  return lists;
}

}  // namespace quillmere_core::renderer::svg

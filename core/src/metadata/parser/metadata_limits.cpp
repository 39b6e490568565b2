/*
 * Decides, before any option or formula is read, whether a face's tags exceed the bounds in the
 * header. One pass over the metadata children tallies option and action counts and bytes. The
 * totals are then checked in a fixed order: option count, option bytes, longest option value,
 * action count and action bytes. Only the first bound passed is reported, which is why a broken
 * option among too many options is named by the count.
 */
#include "core/src/metadata/parser/metadata_limits.hpp"

#include <fmt/format.h>

#include "core/src/metadata/parser/face_document.hpp"
#include "core/src/text/quote_text.hpp"

namespace quillmere_core::metadata {
namespace {

// Only attribute values are summed; attribute names and text content are not counted.
std::size_t attribute_bytes(svg::xml::Node element) {
  std::size_t bytes = 0;
  for (const svg::xml::Attribute& attribute : element.attributes()) bytes += attribute.value.size();
  return bytes;
}

}  // namespace

std::optional<std::string> check_metadata_limits(const svg::xml::Document& document) {
  std::size_t options = 0;
  std::optional<svg::xml::Node> longest_value;
  std::size_t longest_value_bytes = 0;
  std::size_t option_bytes = 0;
  std::size_t actions = 0;
  std::size_t action_bytes = 0;
  for (auto tag = next_metadata_child(document, std::nullopt); tag; tag = next_metadata_child(document, tag)) {
    if (tag->local_name() == "option") {
      ++options;
      // A missing value or name counts as zero bytes, and other attributes of an option are not
      // counted at all.
      const std::size_t value_bytes = tag->attribute("value").value_or("").size();
      option_bytes += tag->attribute("name").value_or("").size() + value_bytes;
      // The strict comparison keeps the first of several equally long values. longest_value is
      // read only when longest_value_bytes is over its bound, and by then it has been set.
      if (value_bytes > longest_value_bytes) {
        longest_value = tag;
        longest_value_bytes = value_bytes;
      }
      continue;
    }
    // Every child that is not an option counts as an action, whatever its name, including unknown
    // tags.
    ++actions;
    action_bytes += attribute_bytes(*tag);
    if (tag->local_name() == "digital-clock") {
      // Each element child of a digital clock is one more action, while text and comments are
      // skipped, so a clock with two parts adds three actions.
      for (svg::xml::Node part : tag->children()) {
        if (!part.is_element()) continue;
        ++actions;
        action_bytes += attribute_bytes(part);
      }
    }
  }
  if (options > max_face_options) {
    return fmt::format("The face declares {} options; at most {} are read", options, max_face_options);
  }
  if (option_bytes > max_face_option_bytes) {
    return fmt::format("The face's options hold {} bytes of names and values; at most {} are read", option_bytes,
                       max_face_option_bytes);
  }
  if (longest_value_bytes > max_face_option_value_bytes) {
    return fmt::format("The option {} has a value of {} bytes; at most {} are read",
                       text::quote_text(longest_value->attribute("name").value_or("")), longest_value_bytes,
                       max_face_option_value_bytes);
  }
  if (actions > max_face_actions) {
    return fmt::format("The face declares {} actions; at most {} are read", actions, max_face_actions);
  }
  if (action_bytes > max_face_action_bytes) {
    return fmt::format("The face's actions hold {} bytes of formulas and names; at most {} are read", action_bytes,
                       max_face_action_bytes);
  }
  return std::nullopt;
}

}  // namespace quillmere_core::metadata

#pragma once
// What a face's metadata may hold. Real faces declare a few options and a few
// dozen actions, with a few kilobytes of formulas; the bounds sit far above
// that and far below what would make reading the face, or evaluating its
// formulas on every frame, cost more than a machine has. A face over a bound
// is refused before any option or formula is read.
//
// Any thread; holds no state. Not offered: bounds on the drawing itself (the
// face file's size and the renderer's memory check look after those).

#include <cstddef>
#include <optional>
#include <string>

#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::metadata {

inline constexpr std::size_t max_face_options = 1000;
// The names and values of every option together.
inline constexpr std::size_t max_face_option_bytes = 64 * 1024;
// One option's value: a colour, a number or a word. A formula that reads a text
// option copies it at every evaluation, so this bounds what a frame's formulas
// copy as well.
inline constexpr std::size_t max_face_option_value_bytes = 256;
// Action tags, and the parts of digital clocks, each of which is a formula.
inline constexpr std::size_t max_face_actions = 10000;
// The attributes of every action tag together: formulas, ids and the rest.
inline constexpr std::size_t max_face_action_bytes = 1024 * 1024;

// Nothing when the face's tags are within the bounds; else the message of the
// first bound passed: "The face declares 12000 options; at most 1000 are read".
std::optional<std::string> check_metadata_limits(const svg::xml::Document& document);

}  // namespace quillmere_core::metadata

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere_core::renderer::svg {

// The log target of every preparation job's lines.
inline constexpr std::string_view preparation_log_target = "quillmere_core::renderer::svg::preparation";

// The debug line of a cancelled job, and the error of a cancelled blocking phase.
inline constexpr std::string_view preparation_cancelled_text = "Preparation cancelled";

// The errors of a step that ran out of memory: one drawing a layer, one of the
// element phase (the parse, a glyph, an element, the badge), or another part of
// a job.
inline std::string layer_out_of_memory_text(std::size_t index) {
  return "Out of memory while drawing layer " + std::to_string(index);
}
inline constexpr std::string_view elements_out_of_memory_text = "Out of memory while preparing the moving elements";
inline constexpr std::string_view preparation_out_of_memory_text = "Out of memory while preparing the clock";

}  // namespace quillmere_core::renderer::svg

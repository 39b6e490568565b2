#pragma once

#include <string_view>

namespace quillmere_core::renderer::svg {

// The log target of every preparation job's lines.
inline constexpr std::string_view preparation_log_target = "quillmere_core::renderer::svg::preparation";

// The debug line of a cancelled job, and the error of a cancelled blocking phase.
inline constexpr std::string_view preparation_cancelled_text = "Preparation cancelled";

}  // namespace quillmere_core::renderer::svg

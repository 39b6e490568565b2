#pragma once
#include <optional>
#include <string_view>

namespace quillmere_core::settings {

// The clock's hour convention; Auto follows the operating system.
enum class HourFormat { Auto, Hours12, Hours24 };

// The trimmed text exactly "auto", "12" or "24"; anything else gives none.
std::optional<HourFormat> parse_hour_format(std::string_view text);

// The text form: "auto", "12", "24".
std::string_view hour_format_text(HourFormat format);

// The debug form: "Auto", "Hours12", "Hours24".
std::string_view debug_hour_format(HourFormat format);

}  // namespace quillmere_core::settings

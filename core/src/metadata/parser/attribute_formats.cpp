/*
 * Parses the id, fade and center attribute texts that the tag readers share. Each parser takes the
 * text as written, or std::nullopt when the attribute is absent, and returns the value or a
 * message; the messages quote the raw, untrimmed text.
 */
#include "core/src/metadata/parser/attribute_formats.hpp"

#include <fmt/format.h>

#include "core/src/text/decimal_text.hpp"
#include "core/src/text/white_space.hpp"

namespace quillmere_core::metadata {

// Duplicate ids are kept, and white space alone counts as no id.
std::expected<std::vector<std::string>, std::string> parse_ids_text(std::optional<std::string_view> id) {
  std::vector<std::string> ids;
  if (id) {
    for (std::string_view piece : text::split_at_white_space(*id)) ids.emplace_back(piece);
  }
  if (ids.empty()) return std::unexpected(std::string("it needs id"));
  return ids;
}

std::expected<std::optional<FadeDuration>, std::string> parse_fade_text(std::optional<std::string_view> fade) {
  if (!fade) return std::optional<FadeDuration>{};
  auto refuse = [&] {
    return std::unexpected(fmt::format("fade must be a whole number of milliseconds, got '{}'", *fade));
  };
  // The text is trimmed and at most one leading '+' is removed, so "++5" and "+" are refused.
  std::string_view digits = text::trim_white_space(*fade);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return refuse();
  std::uint64_t total = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return refuse();
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Refuses before total * 10 + digit could pass UINT64_MAX. For "18446744073709551616", the
    // last step has total 1844674407370955161 against (UINT64_MAX - 6) / 10 = 1844674407370955160,
    // so it is refused; a final 5 instead fits exactly and gives UINT64_MAX.
    if (total > (UINT64_MAX - digit) / 10) return refuse();
    total = total * 10 + digit;
  }
  return std::optional<FadeDuration>{FadeDuration{total}};
}

std::expected<std::optional<Point>, std::string> parse_center_texts(std::optional<std::string_view> center_x,
                                                                    std::optional<std::string_view> center_y) {
  auto read = [](std::string_view name,
                 std::optional<std::string_view> text) -> std::expected<std::optional<float>, std::string> {
    if (!text) return std::optional<float>{};
    std::optional<float> value = text::read_plain_float(text::trim_white_space(*text));
    if (!value) return std::unexpected(fmt::format("{} must be a number, got '{}'", name, *text));
    return value;
  };
  // x is read first, and number errors come before the pairing check, so ("five", "x") reports
  // center-x.
  auto x = read("center-x", center_x);
  if (!x) return std::unexpected(x.error());
  auto y = read("center-y", center_y);
  if (!y) return std::unexpected(y.error());
  if (x->has_value() != y->has_value()) {
    return std::unexpected(std::string("center-x and center-y must be given together"));
  }
  if (!x->has_value()) return std::optional<Point>{};
  return std::optional<Point>{Point{**x, **y}};
}

}  // namespace quillmere_core::metadata

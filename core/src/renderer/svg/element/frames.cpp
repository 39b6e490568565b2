/*
 * Reads and checks the numbered frames of a prefix in an SVG drawing. frame_number decides whether
 * one id is the prefix, an underscore and digits, and gives that number. collect_frames parses the
 * document and runs each element's id through frame_number. It then sorts the numbers, drops
 * duplicates, and checks that they run 0, 1, 2 with no gap before it gives their count.
 */
#include "core/src/renderer/svg/element/frames.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

#include <fmt/format.h>

#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::renderer::svg::element {

std::optional<std::uint32_t> frame_number(std::string_view id, std::string_view prefix) {
  // The size test needs room for the underscore and at least one digit, so "ball_" and "ball" stop
  // here. The underscore test turns away "balls_0" and "ball0", which passed starts_with.
  if (!id.starts_with(prefix) || id.size() < prefix.size() + 2 || id[prefix.size()] != '_') return std::nullopt;
  const std::string_view digits = id.substr(prefix.size() + 1);
  if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint32_t number = 0;
  // Digits only, so the one failure left is a number beyond the range.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

std::expected<std::uint32_t, std::string> collect_frames(std::string_view svg, std::string_view prefix) {
  auto document = quillmere_core::svg::xml::parse_svg_document(svg);
  if (!document) return std::unexpected(document.error());
  std::vector<std::uint32_t> numbers;
  for (quillmere_core::svg::xml::Node node : document->nodes()) {
    if (!node.is_element()) continue;
    const std::optional<std::string_view> id = node.attribute("id");
    if (!id) continue;
    if (const std::optional<std::uint32_t> number = frame_number(*id, prefix)) numbers.push_back(*number);
  }
  std::ranges::sort(numbers);
  // Ids that name the same number, such as "ball_0" and "ball_00", count once, so a repeated frame
  // does not show up as a gap.
  numbers.erase(std::ranges::unique(numbers).begin(), numbers.end());
  if (numbers.empty())
    return std::unexpected(fmt::format("no frames {}_0, {}_1 and on in the drawing", prefix, prefix));
  // After sorting and deduplication the numbers are exactly 0 to n-1 when each one sits at its own
  // index. The first index that differs is the lowest missing frame: {0, 1, 3} fails at index 2,
  // and {1, 2} fails at index 0.
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] != i) {
      return std::unexpected(fmt::format("frame {}_{} is missing: frames are numbered from 0 without gaps", prefix, i));
    }
  }
  return static_cast<std::uint32_t>(numbers.size());
}

}  // namespace quillmere_core::renderer::svg::element

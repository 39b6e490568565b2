/*
 * Answers the colour calls of face formulas. call_color_function looks the name up in a three-row
 * table and checks that the argument is a tuple of that row's colour count plus one share.
 * collect_color_arguments turns the colour texts into Rgb values, and mix_colors moves each
 * channel of the first colour towards a target by the share. The result goes back as a colour
 * text, and a name not in the table comes back unbound.
 */
#include "core/src/metadata/formula/color_functions.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "tallyform/src/value/conversion.hpp"

namespace quillmere_core::metadata {

namespace {

// One row per function: colors counts the colour arguments that come before the share, and usage
// is the only error text for a wrong argument list.
struct OperationInfo {
  ColorOperation operation;
  std::string_view name;
  std::size_t colors;
  std::string_view usage;
};

constexpr OperationInfo operations[] = {
    {ColorOperation::Mix, "mix", 2, "write mix(color, color, share)"},
    {ColorOperation::Darken, "darken", 1, "write darken(color, share)"},
    {ColorOperation::Lighten, "lighten", 1, "write lighten(color, share)"},
};

// A linear step from first towards target, rounded half away from zero. For example, first 255,
// target 0 and share 0.5 give 127.5, which becomes 128. A NaN share makes v NaN and so 0, and the
// clamp keeps the cast within 0..255.
std::uint8_t channel(double first, double target, double share) {
  const double v = std::round((target - first) * share + first);
  if (std::isnan(v)) return 0;
  return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

}  // namespace

std::optional<std::vector<settings::Rgb>> collect_color_arguments(std::span<const tallyform::Value> values) {
  std::vector<settings::Rgb> colors;
  colors.reserve(values.size());
  for (const auto& value : values) {
    if (!value.is_string()) return std::nullopt;
    const auto color = settings::parse_color(value.string_payload());
    if (!color) return std::nullopt;
    colors.push_back(*color);
  }
  return colors;
}

settings::Rgb mix_colors(ColorOperation operation, std::span<const settings::Rgb> colors, double share) {
  // An empty span returns a default Rgb instead of reading colors[0].
  if (colors.empty()) return {};
  // std::clamp keeps a NaN share a NaN, which then gives 0 in every channel.
  share = std::isnan(share) ? share : std::clamp(share, 0.0, 1.0);
  const settings::Rgb first = colors[0];
  // Darken keeps this value-initialised target. Mix with only one colour uses that colour as its
  // own target, so it comes back unchanged.
  settings::Rgb target{};
  if (operation == ColorOperation::Mix) {
    target = colors.size() > 1 ? colors[1] : first;
  } else if (operation == ColorOperation::Lighten) {
    target = {255, 255, 255};
  }
  return {channel(first.red, target.red, share), channel(first.green, target.green, share),
          channel(first.blue, target.blue, share)};
}

tallyform::Result<tallyform::Value> call_color_function(const FormulaContext&, std::string_view name,
                                                        const tallyform::Value& argument) {
  // The match is exact on the projected name, so "Darken" or "mixer" falls through to the unbound
  // error.
  const auto info = std::ranges::find(operations, name, &OperationInfo::name);
  if (info == std::end(operations)) {
    return std::unexpected(tallyform::TallyformError::UnboundFunctionIdentifier{std::string(name)});
  }
  const auto usage = [&] { return std::unexpected(tallyform::TallyformError::CustomText{std::string(info->usage)}); };
  // A single value that is not a tuple, or a tuple of the wrong length, both give the usage text.
  if (!argument.is_tuple() || argument.tuple_payload().size() != info->colors + 1) return usage();
  const auto& items = argument.tuple_payload();

  // The leading items are the colours and the last item is the share. Any item parse_color or
  // as_number refuses gives the usage text as well.
  const auto colors = collect_color_arguments(std::span(items).first(info->colors));
  if (!colors) return usage();
  const auto share = tallyform::as_number(items.back());
  if (!share) return usage();
  return tallyform::Value::from_string(settings::format_color(mix_colors(info->operation, *colors, *share)));
}

}  // namespace quillmere_core::metadata

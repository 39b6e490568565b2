#include "core/src/renderer/svg/preparation/layered_face.hpp"

#include <cmath>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/log/log.hpp"
#include "core/src/metadata/style_evaluation.hpp"
#include "core/src/renderer/svg/preparation/layer_cut.hpp"
#include "core/src/renderer/svg/preparation/style_values.hpp"
#include "core/src/svg/layer_text_budget.hpp"
#include "core/src/svg/layers.hpp"
#include "core/src/svg/raster/fitting.hpp"
#include "core/src/svg/raster/render_tree.hpp"
#include "core/src/svg/recolor.hpp"

namespace quillmere_core::renderer::svg {

namespace {

constexpr std::string_view log_target = "quillmere_core::renderer::svg::layers";
constexpr float default_size_factor = 0.9f;

// A size formula that gives NaN at every frame would otherwise count as a new
// look at every frame and keep a style preparation running for ever.
bool same_size_factor(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

StyleOutcome make_look(StyleState& state, const timing::ClockTime& time) {
  const auto& metadata = state.metadata;
  if (state.last_values && !metadata::style_follows_time(metadata)) return NoStyleChange{};

  StyleValues values = evaluate_style_actions(metadata.actions, time);
  const float size_factor = metadata::evaluate_size(metadata, time).value_or(default_size_factor);

  std::optional<metadata::FadeDuration> fade;
  if (state.last_values) {
    if (same_size_factor(size_factor, state.last_size_factor) && values_equal(values, *state.last_values)) {
      return NoStyleChange{};
    }
    fade = changed_values(metadata.actions, *state.last_values, values);
  }
  // Stored before recolouring: a look that fails to recolour is not tried again
  // until a value or the size changes.
  state.last_values = values;
  state.last_size_factor = size_factor;

  AppliedValues applied = apply_values(metadata.actions, values);
  auto recolored = quillmere_core::svg::recolor_svg(state.svg, applied.targets);
  if (!recolored) return std::move(recolored.error());

  const CutLists lists = cut_lists(metadata.elements, applied.hidden);
  auto layers = quillmere_core::svg::split_into_layers_within(
      *recolored, lists.remove_ids, lists.remove_prefixes, lists.cut_points, quillmere_core::svg::max_layer_text_bytes);
  if (!layers && layers.error().failure != quillmere_core::svg::CutFailure::Unparsable) {
    // A look too large to cut, or that memory ran out on, is refused, not drawn whole.
    return std::move(layers.error().message);
  }
  if (!layers) {
    log::warn(log_target, "Clock elements stay in the background: {}", layers.error().message);
    layers.emplace();
    layers->emplace_back(*recolored);
    layers->resize(lists.cut_points.size() + 1);
  }

  return LayeredFace{std::move(*recolored), std::move(*layers), keep_dynamic_records(metadata.elements, applied.hidden),
                     fade, size_factor};
}

}  // namespace

StyleOutcome build_layers(StyleState& state, const timing::ClockTime& time) {
  try {
    return make_look(state, time);
  } catch (const std::bad_alloc&) {
    return std::string(look_out_of_memory_text);
  }
}

std::expected<PixelSize, std::string> fit_canvas(const std::vector<std::optional<std::string>>& layers,
                                                 PixelSize target, quillmere_core::svg::RasterPlace place) {
  // Entry 0 is a text cut from a face the program has read, so it parses; should
  // it not, the face is taken to fill the target, and its layer reports the
  // failure when it is rasterised.
  if (layers.empty() || !layers.front()) return target;
  const std::string& text = *layers.front();
  // Every preparation of a look asks for the same text, and most ask twice (the
  // memory check, then the job, on the main thread); a resize keeps the look.
  // Each parse is a round trip to a raster child, so the last size is kept.
  static std::mutex last_mutex;
  static std::string last_text;
  static quillmere_core::svg::DrawingSize last_size;
  std::optional<quillmere_core::svg::DrawingSize> drawing;
  {
    std::lock_guard lock(last_mutex);
    if (!last_text.empty() && last_text == text) drawing = last_size;
  }
  if (!drawing) {
    quillmere_core::svg::RasterCall call;
    call.place = place;
    const auto tree = quillmere_core::svg::parse_svg_tree(text, call);
    if (!tree && quillmere_core::svg::library_stopped(tree.error())) return std::unexpected(tree.error());
    if (!tree) return target;
    drawing = tree->size();
    std::lock_guard lock(last_mutex);
    last_text = text;
    last_size = *drawing;
  }
  const auto fitted = quillmere_core::svg::fit_size(drawing->width, drawing->height, target.width, target.height);
  return PixelSize{fitted.width, fitted.height};
}

}  // namespace quillmere_core::renderer::svg

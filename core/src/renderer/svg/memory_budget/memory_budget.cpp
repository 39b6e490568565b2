#include "core/src/renderer/svg/memory_budget/memory_budget.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <set>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/src/renderer/svg/element/frames.hpp"
#include "core/src/renderer/svg/element/glyph_set.hpp"
#include "core/src/renderer/svg/preparation/preparation.hpp"
#include "core/src/svg/memory_size.hpp"
#include "core/src/svg/raster/fitting.hpp"
#include "core/src/svg/raster/pixel_map.hpp"
#include "core/src/svg/raster/raster_child.hpp"
#include "core/src/svg/raster/render_tree.hpp"
#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::renderer::svg {

// The raster child draws one map at a time, but a look within the budget may
// ask it for maps as large as the look's textures together; the library's own
// memory comes on top.
static_assert(quillmere_core::svg::raster_child_address_space >= max_look_texture_bytes + (std::uint64_t{1} << 30));

namespace {

namespace face_svg = quillmere_core::svg;

constexpr std::uint64_t bytes_per_pixel = 4;

bool over_a_limit(const LookTextures& t) {
  return t.count > max_look_textures || t.bytes > max_look_texture_bytes || t.fade_pairs > max_look_fade_pairs;
}

// The frame counts of the prefixes in one walk over the face, as collect_frames
// counts them (distinct numbers, every element of the document): a frame id is
// its prefix, "_" and digits, so its prefix is all before its last "_".
std::map<std::string, std::uint64_t, std::less<>> count_frames(const face_svg::xml::Document& document,
                                                               const std::set<std::string, std::less<>>& prefixes) {
  std::map<std::string, std::set<std::uint32_t>, std::less<>> numbers;
  for (face_svg::xml::Node node : document.nodes()) {
    if (!node.is_element()) continue;
    const std::optional<std::string_view> id = node.attribute("id");
    if (!id) continue;
    const std::size_t underscore = id->rfind('_');
    if (underscore == std::string_view::npos) continue;
    const std::string_view prefix = id->substr(0, underscore);
    if (!prefixes.contains(prefix)) continue;
    if (auto number = element::frame_number(*id, prefix)) numbers[std::string(prefix)].insert(*number);
  }
  std::map<std::string, std::uint64_t, std::less<>> counts;
  for (const auto& [prefix, found] : numbers) counts[prefix] = found.size();
  return counts;
}

std::uint64_t frames_of(const std::map<std::string, std::uint64_t, std::less<>>& counts, std::string_view prefix) {
  auto found = counts.find(prefix);
  return found == counts.end() ? 0 : found->second;
}

// A glyph is cut to the pixels it covers, within its box at the scale and a
// margin of 2 pixels on each side; never larger than a map may be.
std::uint64_t glyph_bytes(const face_svg::Rect& box, float scale) {
  const double s = scale;
  const double width = std::ceil(box.right * s) - std::floor(box.left * s) + 4;
  const double height = std::ceil(box.bottom * s) - std::floor(box.top * s) + 4;
  if (!(width > 0) || !(height > 0)) return 0;
  return static_cast<std::uint64_t>(
      std::min(width * height * bytes_per_pixel, static_cast<double>(face_svg::PixelMap::max_bytes)));
}

// The glyph frames' maps, from their boxes in one look-up over the face drawing.
std::expected<std::uint64_t, std::string> glyph_frame_bytes(
    const face_svg::RenderTree& tree, float scale,
    const std::vector<std::pair<std::string, std::uint64_t>>& glyph_sets) {
  std::vector<std::string> ids;
  for (const auto& [prefix, count] : glyph_sets) {
    for (std::uint64_t digit = 0; digit < count; ++digit) ids.push_back(fmt::format("{}_{}", prefix, digit));
  }
  std::vector<std::string_view> views(ids.begin(), ids.end());
  auto boxes = tree.element_geometry_boxes(views);
  if (!boxes) return std::unexpected(boxes.error());
  std::uint64_t bytes = 0;
  for (const std::optional<face_svg::Rect>& box : *boxes) {
    if (box) bytes += glyph_bytes(*box, scale);
  }
  return bytes;
}

}  // namespace

LookTextures reckon_look_textures(const LayeredFace& face, PixelSize window_size) {
  auto document = face_svg::xml::parse_svg_document(face.svg);
  if (!document) return {};

  // Counts first: they cost one walk over the text and stop the largest faces.
  std::set<std::string, std::less<>> prefixes;
  std::uint64_t hands = 0;
  for (const metadata::ClockElement& element : face.elements) {
    if (const auto* sprite = std::get_if<metadata::Sprite>(&element.transform)) {
      prefixes.insert(sprite->glyphs ? sprite->glyphs->prefix : sprite->frames);
    } else {
      ++hands;
    }
  }
  const auto frames = count_frames(*document, prefixes);
  std::uint64_t canvases = hands;  // textures the size of the whole canvas: hands, sprite frames, layers
  std::vector<std::pair<std::string, std::uint64_t>> glyph_sets;  // one per prefix, shared by its elements
  for (const metadata::ClockElement& element : face.elements) {
    const auto* sprite = std::get_if<metadata::Sprite>(&element.transform);
    if (sprite == nullptr) continue;
    if (!sprite->glyphs) {
      canvases += frames_of(frames, sprite->frames);  // every sprite element draws its frames itself
    } else if (std::ranges::find(glyph_sets, sprite->glyphs->prefix, &std::pair<std::string, std::uint64_t>::first) ==
               glyph_sets.end()) {
      glyph_sets.emplace_back(sprite->glyphs->prefix, frames_of(frames, sprite->glyphs->prefix));
    }
  }
  canvases +=
      static_cast<std::uint64_t>(std::ranges::count_if(face.layers, [](const auto& l) { return l.has_value(); }));

  LookTextures textures;
  textures.count = canvases + 1;  // and the badge
  for (const auto& [prefix, count] : glyph_sets) {
    textures.count += count;
    if (count <= element::max_frames_with_prebuilt_fades) textures.fade_pairs += count * count;
  }
  if (over_a_limit(textures)) return textures;

  const PixelSize target = target_size_for(window_size, face.size_factor);
  // Glyphs need the face drawing for their boxes; its size then gives the canvas
  // too (the layers have the same root), which saves parsing layer 0 as well.
  std::optional<face_svg::RenderTree> tree;
  if (!glyph_sets.empty()) {
    auto parsed = face_svg::parse_svg_tree(face.svg, face_svg::RasterCall::on_main_thread());
    if (parsed) {
      tree = std::move(*parsed);
    } else if (face_svg::library_stopped(parsed.error())) {
      textures.library_stop = std::move(parsed.error());
      return textures;
    }
  }
  face_svg::FittedSize canvas;
  if (tree) {
    canvas = face_svg::fit_size(tree->size().width, tree->size().height, target.width, target.height);
  } else {
    const auto fitted = fit_canvas(face.layers, target, face_svg::RasterPlace::MainThread);
    if (!fitted) {
      textures.library_stop = fitted.error();
      return textures;
    }
    canvas = {fitted->width, fitted->height, 0};
  }
  const std::uint64_t canvas_bytes = std::uint64_t{canvas.width} * canvas.height * bytes_per_pixel;
  // At most the texture limit of canvases no larger than the window: far below 2^64.
  textures.bytes = canvases * canvas_bytes;
  if (over_a_limit(textures) || !tree) return textures;

  auto glyph_bytes = glyph_frame_bytes(*tree, canvas.scale, glyph_sets);
  if (!glyph_bytes) {
    textures.library_stop = std::move(glyph_bytes.error());
    return textures;
  }
  textures.bytes += *glyph_bytes;
  return textures;
}

namespace {

std::optional<std::string> reckoned_refusal(const LayeredFace& face, PixelSize window_size) {
  LookTextures textures = reckon_look_textures(face, window_size);
  if (textures.library_stop) return std::move(textures.library_stop);
  if (textures.count > max_look_textures) {
    return fmt::format("The face needs {} textures; the limit is {}", textures.count, max_look_textures);
  }
  if (textures.fade_pairs > max_look_fade_pairs) {
    return fmt::format("The face needs {} glyph fade pairs; the limit is {}", textures.fade_pairs, max_look_fade_pairs);
  }
  if (textures.bytes > max_look_texture_bytes) {
    return fmt::format("The face needs {} of textures at {}x{}; the limit is {}",
                       face_svg::format_memory_size(textures.bytes), window_size.width, window_size.height,
                       face_svg::format_memory_size(max_look_texture_bytes));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> look_memory_refusal(const LayeredFace& face, PixelSize window_size) {
  try {
    return reckoned_refusal(face, window_size);
  } catch (const std::bad_alloc&) {
    return std::string(look_reckoning_out_of_memory_text);
  }
}

}  // namespace quillmere_core::renderer::svg

/*
 * Places, updates and draws one glyph element. prepare takes the shared glyph set of the prefix
 * and turns each texture into a pixel rectangle around the marker with its own vertex buffer. With
 * a fade it also makes the fade's buffers and bind group. update evaluates the formula for the
 * current digit, looks back in time for a running fade, and writes the fade's uniform and quad.
 * draw uses the fade pipeline when a pair bind group exists for the two digits, and otherwise the
 * current digit's own quad and texture. For sets beyond the prebuilt pairs, the one pair a fade
 * needs is made when wanted and kept while the fade lasts.
 */
#include "core/src/renderer/svg/element/glyph_renderer.hpp"

#include <algorithm>
#include <array>
#include <span>

#include <fmt/format.h>

#include "core/src/renderer/svg/element/float_rounding.hpp"
#include "core/src/renderer/svg/element/window_quad.hpp"
#include "core/src/renderer/svg/pipelines/uniforms.hpp"
#include "core/src/svg/raster/fitting.hpp"

namespace quillmere_core::renderer::svg::element {

namespace gpu = quillmere_platform::gpu;

namespace {

// How far back recently_changed looks for another digit.
constexpr std::uint64_t recent_change_ms = 50;

// Turns a pixel rectangle into the window quad of its corners, with the right edge at x plus width
// and the bottom at y plus height.
Quad rect_quad(const GlyphRect& rect, PixelSize window) {
  const float left = static_cast<float>(rect.x);
  const float top = static_cast<float>(rect.y);
  return window_quad(left, top, left + static_cast<float>(rect.width), top + static_cast<float>(rect.height), window);
}

std::array<float, 4> rect_floats(const GlyphRect& rect) {
  return {static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
          static_cast<float>(rect.height)};
}

}  // namespace

// std::get throws if the transform is not a Sprite, which new_glyph_renderer checks first.
// formula_ reads from element_ after the move, which works because element_ is declared, and so
// initialised, first. A placement without a position puts the marker at the default Point.
GlyphRenderer::GlyphRenderer(metadata::ClockElement element, const metadata::GlyphPlacement& placement)
    : element_(std::move(element)),
      formula_(std::get<metadata::Sprite>(element_.transform).value_expr),
      reads_millisecond_(metadata::reads_variable(formula_, "millisecond")),
      prefix_(placement.prefix),
      position_(placement.position.value_or(metadata::Point{})),
      fade_duration_(placement.fade) {}

std::expected<void, std::string> GlyphRenderer::prepare(const PrepareContext& context) {
  // Any error, such as a poisoned set cache, returns before a member changes, so a failed prepare
  // leaves the renderer as it was.
  auto set = shared_glyph_set(context, prefix_);
  if (!set) return std::unexpected(set.error());
  const GlyphSet& glyphs = **set;

  std::vector<GlyphRect> rects;
  std::vector<gpu::Buffer> quads;
  rects.reserve(glyphs.textures.size());
  quads.reserve(glyphs.textures.size());
  for (const GlyphTexture& t : glyphs.textures) {
    // Centres the glyph's visible box on the marker's x and puts the set's shared middle line on
    // the marker's y, in drawing units, then scales and shifts by the canvas offset into window
    // pixels. For marker x 96, scale 9, offset 96 and a visible middle 2 units right of the
    // origin: (96 - 2) * 9 + 96 = 942.
    const float x = (position_.x - (t.visible[0] + t.visible[2]) * 0.5f + t.origin[0]) * glyphs.scale + glyphs.offset.x;
    const float y = (position_.y - glyphs.middle + t.origin[1]) * glyphs.scale + glyphs.offset.y;
    // round_to_i32 rounds halves away from zero and saturates at the i32 range.
    const GlyphRect rect{round_to_i32(x), round_to_i32(y), t.size[0], t.size[1]};
    const Quad quad = rect_quad(rect, context.window_size);
    // The label carries the element id and the glyph's index, as in "ones Glyph 2 Vertices".
    quads.push_back(context.device.create_buffer_init(fmt::format("{} Glyph {} Vertices", element_.id, rects.size()),
                                                      std::as_bytes(std::span(quad)), gpu::BufferUsage::Vertex));
    rects.push_back(rect);
  }

  // Fade objects from an earlier prepare are dropped first, so a second prepare starts fresh.
  fade_pipeline_.reset();
  fade_vertices_.reset();
  fade_uniform_.reset();
  fade_bind_group_.reset();
  if (fade_duration_) {
    // The fade buffers start empty and take CopyDst because update writes them while the glyph
    // fades.
    fade_vertices_ = context.device.create_buffer({fmt::format("{} Fade Vertices", element_.id), sizeof(Quad),
                                                   gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst, false});
    fade_uniform_ = context.device.create_buffer({fmt::format("{} Fade Uniform", element_.id), sizeof(Fade),
                                                  gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, false});
    fade_bind_group_ = context.device.create_bind_group({fmt::format("{} Fade", element_.id),
                                                         context.pipelines->fade_uniform_layout,
                                                         {{0, gpu::BufferBinding{*fade_uniform_, 0, std::nullopt}}}});
    fade_pipeline_ = context.pipelines->fade_pipeline;
  }
  // Members change only once every buffer exists. made_pair_ is cleared because its digits belong
  // to the former set.
  glyph_set_ = *set;
  rects_ = std::move(rects);
  quads_ = std::move(quads);
  window_size_ = context.window_size;
  fade_.fading = false;
  device_ = context.device;
  pipelines_ = context.pipelines;
  made_pair_.reset();
  return {};
}

// Truncates the formula's value to an unsigned digit and caps it at last, so values past the set
// show the last glyph. The tests show -1 and not-a-number values giving 0.
std::uint32_t GlyphRenderer::digit_at(const timing::ClockTime& time, std::uint32_t last) const {
  return std::min(last, quillmere_core::svg::truncate_to_u32(metadata::evaluate_number(formula_, time)));
}

void GlyphRenderer::update(const gpu::Queue& queue, const timing::ClockTime& time) {
  const std::size_t count = glyph_set_ ? glyph_set_->textures.size() : 0;
  // last is the highest digit of the set. Without a set it is 0, so digit_at still gives a digit.
  const auto last = static_cast<std::uint32_t>(std::max<std::size_t>(count, 1) - 1);
  const std::uint32_t current = digit_at(time, last);
  GlyphFade fade;
  if (fade_duration_) {
    // The look-back runs the formula at earlier clock times, so a change caused by the date, just
    // after midnight, also fades.
    fade = find_fade([&](std::uint64_t k) { return digit_at(time_before(time, k), last); }, current,
                     fade_duration_->count());
  }
  fade_ = fade;
  current_ = current;
  has_current_ = true;
  updated_at_ = time;
  last_digit_ = last;
  // The cached answer belongs to the former time and is worked out again on the next ask.
  recently_changed_.reset();

  // The bounds checks keep both lookups inside rects_, and without the fade buffers nothing is
  // written.
  if (fade_.fading && fade_uniform_ && fade_vertices_ && fade_.from_digit < rects_.size() && current_ < rects_.size()) {
    const GlyphRect& from = rects_[fade_.from_digit];
    const GlyphRect& to = rects_[current_];
    Fade uniform;
    uniform.from_rect = rect_floats(from);
    uniform.to_rect = rect_floats(to);
    uniform.progress = fade_.progress;
    queue.write_buffer(*fade_uniform_, 0, std::as_bytes(std::span(&uniform, 1)));
    // The quad covers the union of both rectangles: a 10-wide glyph at x 45 fading into a 20-wide
    // one at 40 is drawn over 40 to 60.
    const float left = static_cast<float>(std::min(from.x, to.x));
    const float top = static_cast<float>(std::min(from.y, to.y));
    const float right = std::max(uniform.from_rect[0] + uniform.from_rect[2], uniform.to_rect[0] + uniform.to_rect[2]);
    const float bottom = std::max(uniform.from_rect[1] + uniform.from_rect[3], uniform.to_rect[1] + uniform.to_rect[3]);
    const Quad quad = window_quad(left, top, right, bottom, window_size_);
    queue.write_buffer(*fade_vertices_, 0, std::as_bytes(std::span(quad)));
    // It comes after fade_ and current_ are set, which it reads.
    make_missing_fade_pair();
  }
}

bool GlyphRenderer::recently_changed() const {
  // A formula that does not read the millisecond answers false without being evaluated.
  if (!has_current_ || !reads_millisecond_) return false;
  if (!recently_changed_) {
    recently_changed_ = digit_at(time_before(updated_at_, recent_change_ms), last_digit_) != current_;
  }
  return *recently_changed_;
}

void GlyphRenderer::make_missing_fade_pair() {
  const std::size_t count = glyph_set_->textures.size();
  // Prebuilt pairs are laid out by from digit, at index from * count + to, so with 3 glyphs the
  // fade from 1 to 2 is index 5. When that index exists, nothing is made.
  if (std::size_t{current_} + std::size_t{fade_.from_digit} * count < glyph_set_->pairs.size()) return;
  // The pair made last is kept while the fade stays between the same two digits, so a fade lasting
  // many frames makes it once.
  if (made_pair_ && made_pair_->from == fade_.from_digit && made_pair_->to == current_) return;
  made_pair_ = MadePair{fade_.from_digit, current_,
                        make_fade_pair(device_, *pipelines_, prefix_, *glyph_set_, fade_.from_digit, current_)};
}

const gpu::BindGroup* GlyphRenderer::fade_pair() const {
  const std::size_t index = std::size_t{current_} + std::size_t{fade_.from_digit} * glyph_set_->textures.size();
  if (index < glyph_set_->pairs.size()) return &glyph_set_->pairs[index];
  if (made_pair_ && made_pair_->from == fade_.from_digit && made_pair_->to == current_) return &made_pair_->bind_group;
  return nullptr;
}

void GlyphRenderer::draw(gpu::RenderPass& pass, const timing::ClockTime&) {
  if (!glyph_set_ || !has_current_) return;
  // The fade path needs every fade object and a pair. Without them it falls back to the current
  // glyph alone.
  if (fade_.fading && fade_pipeline_ && fade_vertices_ && fade_bind_group_) {
    if (const gpu::BindGroup* pair = fade_pair()) {
      // The uniform bind group is set with a single offset of 0.
      static constexpr std::array<std::uint32_t, 1> no_offset{0};
      pass.set_pipeline(*fade_pipeline_);
      pass.set_vertex_buffer(0, *fade_vertices_);
      pass.set_bind_group(0, *pair);
      pass.set_bind_group(1, *fade_bind_group_, no_offset);
      pass.draw_indexed(6, 1, 0, 0, 0);
      return;
    }
  }
  // prepare gives quads_ one entry per texture. The guard covers a digit without either.
  if (current_ >= glyph_set_->textures.size() || current_ >= quads_.size()) return;
  pass.set_vertex_buffer(0, quads_[current_]);
  pass.set_bind_group(0, glyph_set_->textures[current_].binding.bind_group);
  pass.draw_indexed(6, 1, 0, 0, 0);
}

// Checks the transform and that the marker was resolved before building. The error shows the
// transform's debug form or the marker and element ids.
std::expected<std::unique_ptr<GlyphRenderer>, std::string> new_glyph_renderer(const metadata::ClockElement& element) {
  const auto* sprite = std::get_if<metadata::Sprite>(&element.transform);
  if (sprite == nullptr || !sprite->glyphs) {
    return std::unexpected(fmt::format("GlyphRenderer requires Sprite transform with glyphs, got {}",
                                       metadata::debug_text(element.transform)));
  }
  if (!sprite->glyphs->position) {
    return std::unexpected(
        fmt::format("Marker '{}' of element '{}' was not resolved", sprite->glyphs->marker, element.id));
  }
  return std::make_unique<GlyphRenderer>(element, *sprite->glyphs);
}

}  // namespace quillmere_core::renderer::svg::element

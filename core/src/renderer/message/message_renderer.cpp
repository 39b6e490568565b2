/*
 * Rasterises the message page on the CPU each time the window size changes, and copies the kept
 * pixels to the software surface on every present. layout_message resizes the surface and fills an
 * RGBA page with opaque black. It draws the logo and then the texts, and packs the result into
 * 0x00RRGGBB pixels. Drawing failures only warn, leaving the page without that part, while a page
 * that cannot be created leaves no pixels.
 */
#include "core/src/renderer/message/message_renderer.hpp"

#include <algorithm>
#include <cstring>

#include "core/src/log/log.hpp"
#include "core/src/renderer/message/message_layout.hpp"
#include "core/src/svg/raster/draw_pixmap.hpp"
#include "core/src/svg/raster/png_codec.hpp"
#include "core/src/svg/raster/render_tree.hpp"
#include "embedded/logo_png.hpp"

namespace quillmere_core::renderer::message {
namespace {

constexpr std::string_view target = "quillmere_core::renderer::message";

// The logo is decoded from the embedded bytes on every layout. One scale factor, taken from the
// width, is used for both axes; at 1920 × 1080 it is 216 / 512.
void draw_logo(svg::PixelMap& page, const MessageLayout& layout) {
  auto logo = svg::decode_png(quillmere_embedded::logo_png());
  if (!logo) {
    log::warn(target, "Could not decode the logo: {}", logo.error());
    return;
  }
  float scale = layout.logo_side / static_cast<float>(logo->width);
  svg::draw_pixmap(page, *logo, scale, scale, layout.logo_left, layout.logo_top);
}

void draw_texts(svg::PixelMap& page, const MessageLayout& layout, std::string_view title,
                std::span<const std::string> lines) {
  auto tree = svg::parse_svg_tree(message_svg_text(page.width, page.height, layout, title, lines),
                                  svg::RasterCall::in_this_process());
  if (!tree) {
    log::warn(target, "Could not lay out the message: {}", tree.error());
    return;
  }
  // An error from drawing_box and an empty box are both treated as having no box.
  const auto box = tree->drawing_box().value_or(std::nullopt);
  float box_width = box ? box->right - box->left : 0.0f;
  // fit is used only when the box has a positive width, so a zero width never reaches the scale.
  float fit = 0.9f * static_cast<float>(page.width) / box_width;
  // Text wider than 90 % of the page is shrunk about the title's baseline centre.
  float scale = box_width > 0 ? std::min(1.0f, fit) : 1.0f;
  // Scaling about this point keeps the title centred and its baseline in place, while the lines
  // below move up towards it.
  double x = layout.center_x, y = layout.title_y;
  auto transform = svg::Transform::translate(x, y).then_after(
      svg::Transform::scale(scale).then_after(svg::Transform::translate(-x, -y)));
  if (auto drawn = tree->render(page, transform); !drawn) {
    log::warn(target, "Could not lay out the message: {}", drawn.error());
  }
}

}  // namespace

MessageRenderer::MessageRenderer(std::unique_ptr<quillmere_platform::window::SoftwareSurface> surface,
                                 std::string title, std::vector<std::string> lines)
    : surface_(std::move(surface)), title_(std::move(title)), lines_(std::move(lines)) {}

void MessageRenderer::layout_message(std::uint32_t width, std::uint32_t height) {
  // A repeated size is skipped, so repeated resize events never rasterise again, and a zero side
  // leaves the old page.
  if (width == 0 || height == 0 || (width == width_ && height == height_)) return;
  // The surface always has the size of the last layout, so it differs here.
  if (auto resized = surface_->resize(width, height); !resized) {
    // On failure, width_, height_ and the pixels stay as they were, so the old page keeps showing.
    log::warn(target, "Could not resize the message surface: {}", resized.error());
    return;
  }
  // The size is recorded before the page is made, so a size that cannot be drawn is not tried
  // again until the size changes.
  width_ = width;
  height_ = height;

  auto page = svg::PixelMap::create(width, height);
  if (!page) {
    // Clearing the pixels makes present_message show nothing, rather than an old page of the wrong
    // size.
    pixels_.clear();
    return;
  }
  // Every alpha byte is set to 255 so the page is opaque. The colour channels stay as create made
  // them, which the tests find black.
  for (std::size_t i = 0; i < page->bytes.size(); i += 4) page->bytes[i + 3] = 255;
  MessageLayout layout = layout_message_page(width, height, lines_.size());
  draw_logo(*page, layout);
  draw_texts(*page, layout, title_, lines_);

  // Each RGBA pixel is packed into 0x00RRGGBB, and the alpha is dropped.
  pixels_.resize(std::size_t{width} * height);
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const std::uint8_t* p = page->bytes.data() + i * 4;
    pixels_[i] = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  }
}

void MessageRenderer::present_message() {
  if (pixels_.empty()) return;
  auto buffer = surface_->buffer();
  // At most the smaller of the two lengths is copied, so a buffer of another size is neither
  // overrun nor fully overwritten.
  std::copy_n(pixels_.begin(), std::min(pixels_.size(), buffer.size()), buffer.begin());
  if (auto shown = surface_->present(); !shown) log::warn(target, "Could not show the message: {}", shown.error());
}

std::expected<std::unique_ptr<MessageRenderer>, timing::RendererError> create_message_renderer(
    const quillmere_platform::window::SharedWindow& window, std::string title, std::vector<std::string> lines) {
  auto surface = window->create_software_surface();
  if (!surface) {
    return std::unexpected(timing::RendererError::failed("Failed to create the drawing surface: " + surface.error()));
  }
  auto renderer = std::make_unique<MessageRenderer>(std::move(*surface), std::move(title), std::move(lines));
  // The first layout uses the window's current size; a zero side leaves no pixels until a later
  // resize.
  auto size = window->inner_size();
  renderer->layout_message(size.width, size.height);
  return renderer;
}

}  // namespace quillmere_core::renderer::message

/*
 * Converts between PNG bytes and PixelMap rasters through libpng. decode_png gives libpng an
 * in-memory Reader through on_read, and read_png asks for conversions so that every colour type
 * and depth arrives as 8-bit RGBA; decode_png then premultiplies each pixel's colour by its alpha.
 * Errors raised inside libpng reach on_error, which stores the text in the Reader and longjmps
 * back to read_png's setjmp, so the Reader carries the message that decode_png returns. encode_png
 * undoes the premultiplication on a copy and passes straight RGBA rows to libpng's simplified
 * write API.
 */
#include "core/src/svg/raster/png_codec.hpp"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <optional>

#include <fmt/format.h>

namespace quillmere_core::svg {

namespace {

// Cursor over the caller's bytes, registered with libpng as both the error pointer and the I/O
// pointer; message holds the text decode_png reports on failure.
struct Reader {
  const png_byte* data;
  std::size_t size;
  std::size_t position;
  std::string message;
};

// png_longjmp does not return, so libpng never goes on after a fatal error; control resumes at
// read_png's setjmp with the message already stored.
void on_error(png_structp png, png_const_charp message) {
  static_cast<Reader*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

// Warnings are dropped: they neither stop decoding nor reach the returned text.
void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  // Written as a subtraction so that position + count cannot overflow; position only grows after
  // this check, so it never passes size and the difference cannot wrap. Truncated input ends here.
  if (count > reader->size - reader->position) png_error(png, "Read beyond the end of the PNG data");
  std::memcpy(out, reader->data + reader->position, count);
  reader->position += count;
}

// Only plain data lives in this frame: the decoder's errors jump back into it.
bool read_png(png_structp png, png_infop info, Reader* reader, std::optional<PixelMap>* map) {
  // Nonzero only when on_error jumps back, after the reader's message has been set.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, on_read);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colour = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (transparency) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // After these steps every row holds 4 bytes per pixel; an opaque RGB pixel (10, 20, 30) reads as
  // (10, 20, 30, 255), while tRNS images take their alpha from the expansion above.
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !transparency) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  // 7 for Adam7-interlaced images and 1 otherwise; each pass reads every row again into the same
  // buffer, which libpng fills in place.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  map->operator=(PixelMap::create(width, height));
  // An empty result from PixelMap::create means the size is beyond its limits; the message is set
  // here because no libpng error was raised.
  if (!*map) {
    reader->message = fmt::format("PNG image of {}x{} pixels is too large", width, height);
    return false;
  }
  // Guards the row reads below: any other row width would make png_read_row write past or short of
  // the map's rows.
  if (png_get_rowbytes(png, info) != (*map)->row_bytes()) png_error(png, "Unexpected row size after conversion");
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, (*map)->pixel(0, y), nullptr);
  }
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

std::expected<PixelMap, std::string> decode_png(std::span<const std::byte> data) {
  Reader reader{reinterpret_cast<const png_byte*>(data.data()), data.size(), 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, on_error, on_warning);
  if (png == nullptr) return std::unexpected(std::string("PNG decoder could not start"));
  png_infop info = png_create_info_struct(png);
  std::optional<PixelMap> map;
  const bool decoded = info != nullptr && read_png(png, info, &reader, &map);
  // Runs on success and on failure; info is passed only when it was created.
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  if (!decoded) return std::unexpected(reader.message.empty() ? std::string("PNG decoder failed") : reader.message);

  // Premultiplies with rounding to nearest: a colour of 200 at alpha 128 becomes (200*128 + 127) /
  // 255 = 100. Opaque pixels are left unchanged.
  for (std::size_t i = 0; i < map->bytes.size(); i += 4) {
    std::uint8_t* p = map->bytes.data() + i;
    const unsigned alpha = p[3];
    if (alpha == 255) continue;
    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((p[c] * alpha + 127) / 255);
  }
  return std::move(*map);
}

std::expected<std::string, std::string> encode_png(const PixelMap& map) {
  // A copy, so the caller's premultiplied map is left unchanged.
  std::vector<std::uint8_t> straight = map.bytes;
  for (std::size_t i = 0; i < straight.size(); i += 4) {
    std::uint8_t* p = straight.data() + i;
    const unsigned alpha = p[3];
    if (alpha == 255) continue;
    // Divides alpha back out with rounding, capped at 255; fully transparent pixels become black.
    // A colour of 100 at alpha 200 gives (25500 + 100) / 200 = 128.
    for (int c = 0; c < 3; ++c)
      p[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (p[c] * 255 + alpha / 2) / alpha));
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = map.width;
  image.height = map.height;
  image.format = PNG_FORMAT_RGBA;
  // One pass into a buffer of the largest size the encoder can need.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  // Sized to the encoder's upper bound, then trimmed to the bytes actually written.
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, straight.data(),
                                 static_cast<png_int_32>(map.row_bytes()), nullptr)) {
    // The text is taken before the image is freed.
    std::string message = image.message;
    png_image_free(&image);
    return std::unexpected(std::move(message));
  }
  out.resize(size);
  return out;
}

}  // namespace quillmere_core::svg

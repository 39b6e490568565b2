/*
 * Writes a Screenshot's RGBA bytes as a PNG through libpng's simplified API and returns any reason
 * for failure as an error rather than throwing.
 */
#include "testing/screenshot.hpp"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace quillmere_testing {

std::expected<void, std::string> save_png(const Screenshot& shot, const std::filesystem::path& path) {
  // There are four bytes a pixel, so 2 by 3 pixels need 24 bytes.
  if (shot.bytes.size() != std::size_t{shot.width} * shot.height * 4 || shot.width == 0 || shot.height == 0) {
    return std::unexpected(std::string("the screenshot has no pixels"));
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return std::unexpected("cannot write " + path.string() + ": " + std::strerror(errno));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = shot.width;
  image.height = shot.height;
  image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 lets libpng derive rows from width and format; on failure it leaves its
  // reason in image.message.
  if (png_image_write_to_stdio(&image, file.get(), 0, shot.bytes.data(), 0, nullptr) == 0) {
    std::string message = image.message;
    png_image_free(&image);
    return std::unexpected("cannot write " + path.string() + ": " + message);
  }
  return {};
}

}  // namespace quillmere_testing

/*
 * Answers questions about texture and vertex formats. The texture answers come from one table,
 * built from the same list macro as the TextureFormat enum, so each enumerator's numeric value is
 * its row index. Names, block bytes and the compressed test read that row directly. The sRGB
 * pairing goes through names: it appends or strips "-srgb" and searches the table for the result.
 * Vertex sizes come from a switch instead.
 */
#include "platform/gpu/format.hpp"

#include <array>
#include <string>

namespace quillmere_platform::gpu {
namespace {

// One table row. The list's block height is dropped, since no function here reads it.
struct FormatInfo {
  std::string_view name;
  std::uint32_t block_bytes;
  std::uint32_t block_width;
};

// Row 0 stands for Undefined, which comes before the list in the enum, so every later row lines up
// with its enumerator. Its block width of 1 makes Undefined count as uncompressed.
constexpr std::array format_table{FormatInfo{"undefined", 0, 1},
#define QUILLMERE_GPU_INFO(e, name, bytes, bw, bh) FormatInfo{name, bytes, bw},
                                  QUILLMERE_GPU_TEXTURE_FORMATS(QUILLMERE_GPU_INFO)
#undef QUILLMERE_GPU_INFO
};

// A value past the last enumerator, such as a cast integer, falls back to row 0. Every caller then
// sees "undefined", 0 bytes and uncompressed instead of reading past the table.
const FormatInfo& info(TextureFormat format) {
  auto index = static_cast<std::size_t>(format);
  return index < format_table.size() ? format_table[index] : format_table[0];
}

// The linear search starts at 1, so Undefined is returned only when no listed name matches.
// Callers rely on that to mean "not found".
TextureFormat by_name(std::string_view name) {
  for (std::size_t i = 1; i < format_table.size(); ++i) {
    if (format_table[i].name == name) return static_cast<TextureFormat>(i);
  }
  return TextureFormat::Undefined;
}

}  // namespace

std::string_view format_name(TextureFormat format) { return info(format).name; }

// Example: "bc7-rgba-unorm-srgb" ends in the suffix, and cutting its 5 characters leaves
// "bc7-rgba-unorm", which is found as Bc7RgbaUnorm. If the cut name is not in the table, the
// format comes back unchanged.
TextureFormat remove_srgb_suffix(TextureFormat format) {
  std::string_view name = info(format).name;
  constexpr std::string_view suffix = "-srgb";
  if (!name.ends_with(suffix)) return format;
  TextureFormat plain = by_name(name.substr(0, name.size() - suffix.size()));
  return plain == TextureFormat::Undefined ? format : plain;
}

// Example: Rgba16Float builds "rgba16float-srgb", which is not found, so the input is returned. An
// sRGB format builds a doubled suffix and also comes back unchanged. The concatenation needs a
// std::string because a string_view cannot be appended to.
TextureFormat add_srgb_suffix(TextureFormat format) {
  if (format == TextureFormat::Undefined) return format;
  TextureFormat with = by_name(std::string(info(format).name) + "-srgb");
  return with == TextureFormat::Undefined ? format : with;
}

std::uint32_t format_block_bytes(TextureFormat format) { return info(format).block_bytes; }

// Uncompressed rows all have block width 1, and every compressed row has a width of 4 or more.
bool is_compressed_format(TextureFormat format) { return info(format).block_width > 1; }

// The size is components times component bytes; for example Float32x3 gives 3 × 4 = 12. Each
// enumerator has a case, so 0 is returned only for values outside the enum.
std::uint32_t vertex_format_size(VertexFormat format) {
  switch (format) {
    case VertexFormat::Uint8x2:
    case VertexFormat::Sint8x2:
    case VertexFormat::Unorm8x2:
    case VertexFormat::Snorm8x2: return 2;
    case VertexFormat::Uint8x4:
    case VertexFormat::Sint8x4:
    case VertexFormat::Unorm8x4:
    case VertexFormat::Snorm8x4:
    case VertexFormat::Uint16x2:
    case VertexFormat::Sint16x2:
    case VertexFormat::Unorm16x2:
    case VertexFormat::Snorm16x2:
    case VertexFormat::Float16x2:
    case VertexFormat::Float32:
    case VertexFormat::Uint32:
    case VertexFormat::Sint32: return 4;
    case VertexFormat::Uint16x4:
    case VertexFormat::Sint16x4:
    case VertexFormat::Unorm16x4:
    case VertexFormat::Snorm16x4:
    case VertexFormat::Float16x4:
    case VertexFormat::Float32x2:
    case VertexFormat::Uint32x2:
    case VertexFormat::Sint32x2: return 8;
    case VertexFormat::Float32x3:
    case VertexFormat::Uint32x3:
    case VertexFormat::Sint32x3: return 12;
    case VertexFormat::Float32x4:
    case VertexFormat::Uint32x4:
    case VertexFormat::Sint32x4: return 16;
  }
  return 0;
}

}  // namespace quillmere_platform::gpu

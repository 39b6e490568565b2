/*
 * Declares the texture and vertex format enums and the functions that look them up. Texture
 * formats are written once, in an X-macro list that this header expands into enumerators and
 * format.cpp expands into its lookup table. Because both expansions follow the same order, a
 * format's enum value is also its table row. Adding a format takes one list line with its name and
 * block figures. Vertex formats are a plain enum whose sizes are kept in a switch in format.cpp.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace quillmere_platform::gpu {

// Texture formats by their WebGPU names. The block-compressed ones are listed so
// that format questions (names, the sRGB pairing) can be answered for them; a
// device without the matching optional feature refuses textures of them.
//   X(enumerator, "name", bytes per block, block width, block height)
#define QUILLMERE_GPU_TEXTURE_FORMATS(X)                     \
  X(R8Unorm, "r8unorm", 1, 1, 1)                             \
  X(R8Snorm, "r8snorm", 1, 1, 1)                             \
  X(R8Uint, "r8uint", 1, 1, 1)                               \
  X(R8Sint, "r8sint", 1, 1, 1)                               \
  X(R16Uint, "r16uint", 2, 1, 1)                             \
  X(R16Sint, "r16sint", 2, 1, 1)                             \
  X(R16Float, "r16float", 2, 1, 1)                           \
  X(Rg8Unorm, "rg8unorm", 2, 1, 1)                           \
  X(Rg8Snorm, "rg8snorm", 2, 1, 1)                           \
  X(Rg8Uint, "rg8uint", 2, 1, 1)                             \
  X(Rg8Sint, "rg8sint", 2, 1, 1)                             \
  X(R32Uint, "r32uint", 4, 1, 1)                             \
  X(R32Sint, "r32sint", 4, 1, 1)                             \
  X(R32Float, "r32float", 4, 1, 1)                           \
  X(Rg16Uint, "rg16uint", 4, 1, 1)                           \
  X(Rg16Sint, "rg16sint", 4, 1, 1)                           \
  X(Rg16Float, "rg16float", 4, 1, 1)                         \
  X(Rgba8Unorm, "rgba8unorm", 4, 1, 1)                       \
  X(Rgba8UnormSrgb, "rgba8unorm-srgb", 4, 1, 1)              \
  X(Rgba8Snorm, "rgba8snorm", 4, 1, 1)                       \
  X(Rgba8Uint, "rgba8uint", 4, 1, 1)                         \
  X(Rgba8Sint, "rgba8sint", 4, 1, 1)                         \
  X(Bgra8Unorm, "bgra8unorm", 4, 1, 1)                       \
  X(Bgra8UnormSrgb, "bgra8unorm-srgb", 4, 1, 1)              \
  X(Rgb10a2Unorm, "rgb10a2unorm", 4, 1, 1)                   \
  X(Rg11b10Ufloat, "rg11b10ufloat", 4, 1, 1)                 \
  X(Rg32Uint, "rg32uint", 8, 1, 1)                           \
  X(Rg32Sint, "rg32sint", 8, 1, 1)                           \
  X(Rg32Float, "rg32float", 8, 1, 1)                         \
  X(Rgba16Uint, "rgba16uint", 8, 1, 1)                       \
  X(Rgba16Sint, "rgba16sint", 8, 1, 1)                       \
  X(Rgba16Float, "rgba16float", 8, 1, 1)                     \
  X(Rgba32Uint, "rgba32uint", 16, 1, 1)                      \
  X(Rgba32Sint, "rgba32sint", 16, 1, 1)                      \
  X(Rgba32Float, "rgba32float", 16, 1, 1)                    \
  X(Bc1RgbaUnorm, "bc1-rgba-unorm", 8, 4, 4)                 \
  X(Bc1RgbaUnormSrgb, "bc1-rgba-unorm-srgb", 8, 4, 4)        \
  X(Bc2RgbaUnorm, "bc2-rgba-unorm", 16, 4, 4)                \
  X(Bc2RgbaUnormSrgb, "bc2-rgba-unorm-srgb", 16, 4, 4)       \
  X(Bc3RgbaUnorm, "bc3-rgba-unorm", 16, 4, 4)                \
  X(Bc3RgbaUnormSrgb, "bc3-rgba-unorm-srgb", 16, 4, 4)       \
  X(Bc4RUnorm, "bc4-r-unorm", 8, 4, 4)                       \
  X(Bc4RSnorm, "bc4-r-snorm", 8, 4, 4)                       \
  X(Bc5RgUnorm, "bc5-rg-unorm", 16, 4, 4)                    \
  X(Bc5RgSnorm, "bc5-rg-snorm", 16, 4, 4)                    \
  X(Bc6hRgbUfloat, "bc6h-rgb-ufloat", 16, 4, 4)              \
  X(Bc6hRgbFloat, "bc6h-rgb-float", 16, 4, 4)                \
  X(Bc7RgbaUnorm, "bc7-rgba-unorm", 16, 4, 4)                \
  X(Bc7RgbaUnormSrgb, "bc7-rgba-unorm-srgb", 16, 4, 4)       \
  X(Etc2Rgb8Unorm, "etc2-rgb8unorm", 8, 4, 4)                \
  X(Etc2Rgb8UnormSrgb, "etc2-rgb8unorm-srgb", 8, 4, 4)       \
  X(Etc2Rgb8a1Unorm, "etc2-rgb8a1unorm", 8, 4, 4)            \
  X(Etc2Rgb8a1UnormSrgb, "etc2-rgb8a1unorm-srgb", 8, 4, 4)   \
  X(Etc2Rgba8Unorm, "etc2-rgba8unorm", 16, 4, 4)             \
  X(Etc2Rgba8UnormSrgb, "etc2-rgba8unorm-srgb", 16, 4, 4)    \
  X(EacR11Unorm, "eac-r11unorm", 8, 4, 4)                    \
  X(EacR11Snorm, "eac-r11snorm", 8, 4, 4)                    \
  X(EacRg11Unorm, "eac-rg11unorm", 16, 4, 4)                 \
  X(EacRg11Snorm, "eac-rg11snorm", 16, 4, 4)                 \
  X(Astc4x4Unorm, "astc-4x4-unorm", 16, 4, 4)                \
  X(Astc4x4UnormSrgb, "astc-4x4-unorm-srgb", 16, 4, 4)       \
  X(Astc5x4Unorm, "astc-5x4-unorm", 16, 5, 4)                \
  X(Astc5x4UnormSrgb, "astc-5x4-unorm-srgb", 16, 5, 4)       \
  X(Astc5x5Unorm, "astc-5x5-unorm", 16, 5, 5)                \
  X(Astc5x5UnormSrgb, "astc-5x5-unorm-srgb", 16, 5, 5)       \
  X(Astc6x5Unorm, "astc-6x5-unorm", 16, 6, 5)                \
  X(Astc6x5UnormSrgb, "astc-6x5-unorm-srgb", 16, 6, 5)       \
  X(Astc6x6Unorm, "astc-6x6-unorm", 16, 6, 6)                \
  X(Astc6x6UnormSrgb, "astc-6x6-unorm-srgb", 16, 6, 6)       \
  X(Astc8x5Unorm, "astc-8x5-unorm", 16, 8, 5)                \
  X(Astc8x5UnormSrgb, "astc-8x5-unorm-srgb", 16, 8, 5)       \
  X(Astc8x6Unorm, "astc-8x6-unorm", 16, 8, 6)                \
  X(Astc8x6UnormSrgb, "astc-8x6-unorm-srgb", 16, 8, 6)       \
  X(Astc8x8Unorm, "astc-8x8-unorm", 16, 8, 8)                \
  X(Astc8x8UnormSrgb, "astc-8x8-unorm-srgb", 16, 8, 8)       \
  X(Astc10x5Unorm, "astc-10x5-unorm", 16, 10, 5)             \
  X(Astc10x5UnormSrgb, "astc-10x5-unorm-srgb", 16, 10, 5)    \
  X(Astc10x6Unorm, "astc-10x6-unorm", 16, 10, 6)             \
  X(Astc10x6UnormSrgb, "astc-10x6-unorm-srgb", 16, 10, 6)    \
  X(Astc10x8Unorm, "astc-10x8-unorm", 16, 10, 8)             \
  X(Astc10x8UnormSrgb, "astc-10x8-unorm-srgb", 16, 10, 8)    \
  X(Astc10x10Unorm, "astc-10x10-unorm", 16, 10, 10)          \
  X(Astc10x10UnormSrgb, "astc-10x10-unorm-srgb", 16, 10, 10) \
  X(Astc12x10Unorm, "astc-12x10-unorm", 16, 12, 10)          \
  X(Astc12x10UnormSrgb, "astc-12x10-unorm-srgb", 16, 12, 10) \
  X(Astc12x12Unorm, "astc-12x12-unorm", 16, 12, 12)          \
  X(Astc12x12UnormSrgb, "astc-12x12-unorm-srgb", 16, 12, 12)

// Undefined is 0 and each listed format is its list position plus one. Inserting or reordering
// list entries therefore changes the numeric value of every format after the change.
enum class TextureFormat : std::uint32_t {
  // Has no list entry; format_name gives "undefined" for it.
  Undefined,
// This expansion keeps only the enumerator. The helper macro is undefined right after, so the name
// does not leak to includers.
#define QUILLMERE_GPU_ENUMERATOR(e, name, bytes, bw, bh) e,
  QUILLMERE_GPU_TEXTURE_FORMATS(QUILLMERE_GPU_ENUMERATOR)
#undef QUILLMERE_GPU_ENUMERATOR
};

// "rgba8unorm-srgb" and so on; "undefined" for Undefined.
std::string_view format_name(TextureFormat format);
// The format with its "-srgb" suffix taken off (the format itself when it has none).
TextureFormat remove_srgb_suffix(TextureFormat format);
// The format with the "-srgb" suffix added, where such a format exists.
TextureFormat add_srgb_suffix(TextureFormat format);
// Bytes of one texel, or of one block of a compressed format.
std::uint32_t format_block_bytes(TextureFormat format);
// True when a format's block is wider than one texel, which is each bc, etc2, eac and astc entry.
// False for Undefined and out-of-range values.
bool is_compressed_format(TextureFormat format);

// Starts at 0 with no Undefined value. Each name gives the component type, its bit width and its
// count; for example Unorm16x4 is four 16-bit components.
enum class VertexFormat : std::uint32_t {
  Uint8x2,
  Uint8x4,
  Sint8x2,
  Sint8x4,
  Unorm8x2,
  Unorm8x4,
  Snorm8x2,
  Snorm8x4,
  Uint16x2,
  Uint16x4,
  Sint16x2,
  Sint16x4,
  Unorm16x2,
  Unorm16x4,
  Snorm16x2,
  Snorm16x4,
  Float16x2,
  Float16x4,
  // Single-component formats exist only for the 32-bit types.
  Float32,
  Float32x2,
  Float32x3,
  Float32x4,
  Uint32,
  Uint32x2,
  Uint32x3,
  Uint32x4,
  Sint32,
  Sint32x2,
  Sint32x3,
  Sint32x4,
};

// Bytes taken by one attribute of the format, for example 2 for Uint8x2 and 16 for Sint32x4.
// Values outside the enumerators give 0.
std::uint32_t vertex_format_size(VertexFormat format);

}  // namespace quillmere_platform::gpu

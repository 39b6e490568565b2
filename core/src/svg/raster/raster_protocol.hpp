#pragma once

// The messages between the program and its raster child (the process in which
// the SVG library draws face drawings), and their bytes. A message is a frame:
// a 32-bit little-endian length, then that many bytes of payload. A request may
// come with one file descriptor (the face text or a pixel map in shared memory,
// see shared_memory.hpp), sent with the frame's first byte.
//
// Plain values and pure functions, used on both sides and from any thread.
// Decoding never trusts its input: every length is checked against the bytes
// there are and against the limits below, and anything left over is an error.
// Not offered: versioning (parent and child are one build, found side by side).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/src/svg/raster/render_tree.hpp"

namespace quillmere_core::svg::raster_protocol {

// The largest payload either side accepts; face texts travel in shared memory,
// so no real message comes near it (a list of many marker ids is the longest).
inline constexpr std::uint32_t max_payload_bytes = 16u << 20;
// The longest id and error text a message may carry.
inline constexpr std::uint32_t max_text_bytes = 1u << 20;

// Parse the face text (in the descriptor, `text_bytes` long) into the child's
// one tree, dropping the one it held.
struct Parse {
  std::uint64_t text_bytes = 0;
};
// Draw the whole drawing over the map in the descriptor (width × height, R G B A).
struct Render {
  Transform transform;
  std::uint32_t width = 0, height = 0;
};
// Draw only the group into the transparent map in the descriptor.
struct RenderGroup {
  std::string id;
  Transform transform;
  std::uint32_t width = 0, height = 0;
};
struct DrawingBox {};
struct GroupInkBox {
  std::string id;
};
struct GroupGeometryBox {
  std::string id;
};
struct ElementBoxes {
  std::vector<std::string> ids;
};

using Request = std::variant<Parse, Render, RenderGroup, DrawingBox, GroupInkBox, GroupGeometryBox, ElementBoxes>;

// What the request costs at most in CPU seconds; the child lets itself that much
// more before the system stops it.
struct Envelope {
  std::uint32_t cpu_seconds = 0;
  Request request;
};

// The answers, by request: Parse gives a Parsed; Render and RenderGroup a Drawn;
// the box requests Boxes (one entry for a single box).
// `fonts_loaded`: how many font faces the child found when it loaded the system
// fonts, given once, in the first Parsed answer after the load (a child loads
// them at most once, for the first face with text); none in every other.
struct Parsed {
  DrawingSize size;
  bool has_fonts = false;
  std::optional<std::uint32_t> fonts_loaded;
};
struct Drawn {};
struct Boxes {
  std::vector<std::optional<Rect>> boxes;
};
// The library's own error text (a drawing it refuses): an ordinary answer.
struct Refused {
  std::string message;
};
// The child ran out of memory where it could still answer.
struct OutOfMemory {};

using Answer = std::variant<Parsed, Drawn, Boxes, Refused, OutOfMemory>;

// The payload bytes of a message (without the frame's length).
std::vector<std::uint8_t> encode(const Envelope& envelope);
std::vector<std::uint8_t> encode(const Answer& answer);

// The message in a payload, or the reason it is not one.
std::expected<Envelope, std::string> decode_request(std::span<const std::uint8_t> payload);
std::expected<Answer, std::string> decode_answer(std::span<const std::uint8_t> payload);

// Whether a request travels with a descriptor, and how many bytes it must hold.
std::optional<std::uint64_t> descriptor_bytes(const Request& request);

// Whether the answer is one the request can have: a Parsed for a Parse, a Drawn
// for a drawing, Boxes with as many entries as ids asked for; Refused and
// OutOfMemory fit every request.
bool answer_fits(const Request& request, const Answer& answer);

}  // namespace quillmere_core::svg::raster_protocol

/*
 * Runs in the raster child. serve_raster_requests receives one frame at a time, decodes it and
 * raises the CPU allowance by its budget. It then hands the request and any received descriptor to
 * RasterServer::handle and sends the answer back as one frame. handle routes a Parse to parse,
 * requests that carry a pixel map to draw, and the rest to boxes. The server keeps one document
 * and the library tree made from it. Parse drops both first, so after a failed Parse every draw or
 * box request is refused until a later Parse succeeds.
 */
#include "core/src/svg/raster/raster_server.hpp"

#include <algorithm>
#include <cstdint>
#include <new>

#include "core/src/svg/raster/font_database.hpp"
#include "core/src/svg/raster/frame_channel.hpp"
#include "core/src/svg/raster/in_process_tree.hpp"
#include "core/src/svg/raster/raster_fence.hpp"
#include "core/src/svg/raster/shared_memory.hpp"

namespace quillmere_core::svg {

namespace protocol = raster_protocol;

namespace {

// Face texts larger than this are refused long before they come here.
constexpr std::uint64_t max_text_bytes = std::uint64_t{256} << 20;

protocol::Answer refused(std::string message) { return protocol::Refused{std::move(message)}; }

// Gives a single-box lookup as a one-entry Boxes, as answer_fits expects: an absent box stays an
// absent entry, and an error becomes a refusal.
protocol::Answer boxes_answer(std::expected<std::optional<Rect>, std::string> box) {
  if (!box) return refused(std::move(box.error()));
  return protocol::Boxes{{*box}};
}

}  // namespace

// Parse is tested first because descriptor_bytes also names it; every other request with a
// descriptor size is Render or RenderGroup. A descriptor on any other request is refused.
// bad_alloc from any path still yields an answer.
protocol::Answer RasterServer::handle(const protocol::Envelope& envelope, UniqueFd descriptor) {
  try {
    if (const auto* parse_request = std::get_if<protocol::Parse>(&envelope.request)) {
      return parse(*parse_request, std::move(descriptor));
    }
    if (protocol::descriptor_bytes(envelope.request)) return draw(envelope.request, std::move(descriptor));
    if (descriptor) return refused("a descriptor came with a request that takes none");
    return boxes(envelope.request);
  } catch (const std::bad_alloc&) {
    return protocol::OutOfMemory{};
  }
}

protocol::Answer RasterServer::parse(const protocol::Parse& request, UniqueFd descriptor) {
  // Runs before any check, so a refused Parse leaves nothing parsed; the tree goes before the
  // document it refers to.
  tree_.reset();
  document_.reset();
  if (request.text_bytes > max_text_bytes) return refused("the face text is too large");
  auto memory = SharedMemory::map_received(std::move(descriptor), request.text_bytes);
  if (!memory) return refused(memory.error());
  const std::span<const std::uint8_t> bytes = memory->bytes();
  auto document = xml::Document::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!document) return refused(document.error());
  // Moved to the heap before parse_in_process, so the tree refers to the stored document and not
  // to the local.
  document_ = std::make_unique<xml::Document>(std::move(*document));
  auto tree = parse_in_process(*document_);
  if (!tree) {
    // Dropped with the failed tree so that document and tree are empty together.
    document_.reset();
    return refused(tree.error());
  }
  tree_ = std::move(*tree);
  protocol::Parsed parsed{tree_->size(), tree_->has_fonts(), std::nullopt};
  // Only the first Parsed answer after the fonts are loaded carries the count, clamped to 32 bits;
  // fonts_told_ keeps it out of later answers.
  if (!fonts_told_ && font_database_loaded()) {
    const std::size_t faces = init_font_database()->face_count();
    parsed.fonts_loaded = static_cast<std::uint32_t>(std::min<std::size_t>(faces, UINT32_MAX));
    fonts_told_ = true;
  }
  return parsed;
}

protocol::Answer RasterServer::draw(const protocol::Request& request, UniqueFd descriptor) {
  if (!tree_) return refused("no drawing has been parsed");
  const auto* whole = std::get_if<protocol::Render>(&request);
  const auto* group = std::get_if<protocol::RenderGroup>(&request);
  // draw is reached only for Render or RenderGroup, so exactly one of whole and group is set.
  const std::uint32_t width = whole ? whole->width : group->width;
  const std::uint32_t height = whole ? whole->height : group->height;
  // The same product that descriptor_bytes gives, so the received memory must hold exactly the
  // map: 4000×3000 gives 48,000,000 bytes.
  const std::uint64_t bytes = std::uint64_t{width} * height * 4;
  if (width == 0 || height == 0 || width > PixelMap::max_side || height > PixelMap::max_side ||
      bytes > PixelMap::max_bytes) {
    return refused("the pixel map is outside the limits");
  }
  auto memory = SharedMemory::map_received(std::move(descriptor), bytes);
  if (!memory) return refused(memory.error());
  std::optional<PixelMap> map = PixelMap::create(width, height);
  const std::span<std::uint8_t> shared = memory->bytes();
  std::expected<void, std::string> drawn;
  if (whole) {
    // Render draws over the pixels the program sent, so they are copied in first; RenderGroup
    // starts from the new transparent map.
    std::copy(shared.begin(), shared.end(), map->bytes.begin());
    drawn = tree_->render(*map, whole->transform);
  } else {
    drawn = tree_->render_group_into_new_map(group->id, *map, group->transform);
  }
  if (!drawn) return refused(std::move(drawn.error()));
  // The shared pixels are written only after a successful draw; a refusal leaves them as they
  // came.
  std::copy(map->bytes.begin(), map->bytes.end(), shared.begin());
  return protocol::Drawn{};
}

protocol::Answer RasterServer::boxes(const protocol::Request& request) {
  if (!tree_) return refused("no drawing has been parsed");
  if (std::holds_alternative<protocol::DrawingBox>(request)) return boxes_answer(tree_->drawing_box());
  if (const auto* ink = std::get_if<protocol::GroupInkBox>(&request))
    return boxes_answer(tree_->group_ink_box(ink->id));
  if (const auto* geometry = std::get_if<protocol::GroupGeometryBox>(&request)) {
    return boxes_answer(tree_->group_geometry_box(geometry->id));
  }
  const auto& elements = std::get<protocol::ElementBoxes>(request);
  std::vector<std::string_view> ids(elements.ids.begin(), elements.ids.end());
  auto found = tree_->element_geometry_boxes(ids);
  if (!found) return refused(std::move(found.error()));
  return protocol::Boxes{std::move(*found)};
}

bool serve_raster_requests(int socket) {
  RasterServer server;
  for (;;) {
    auto frame = receive_frame(socket, std::nullopt);
    if (!frame) return frame.error() == FrameFailure::Closed;
    auto envelope = protocol::decode_request(frame->payload);
    if (!envelope) return false;
    // Raised before handling, so each request gets its own budget on top of the time already used.
    raise_cpu_allowance(envelope->cpu_seconds);
    const protocol::Answer answer = server.handle(*envelope, std::move(frame->descriptor));
    if (!send_frame(socket, protocol::encode(answer), -1, std::nullopt)) return true;
  }
}

}  // namespace quillmere_core::svg
